// The dialog that sets the statistical profile of one analyte in one lot by hand: mean, SD
// and an optional target. It replaces any earlier profile; the lot's state stays. The caller
// hands it the store, which writes the profile together with the evaluation it calls for.
#pragma once

#include "features/biochemistry/dialogs/master_data_dialog.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace qc {

class FieldBlock;

// What the dialog stores for the three fields, once mean and SD are valid.
struct ManualProfile {
    double mean = 0;
    double sd = 0;
    double cv = 0;     // SD / mean * 100, 0 for a mean of 0
    double target = 0; // the typed target, or the mean
};
ManualProfile manualProfile(double mean, double sd, std::optional<double> target);

class ManualProfileDialog : public MasterDataDialog {
    Q_OBJECT
public:
    using Store = std::function<QCoro::Task<>(ManualProfile)>;
    ManualProfileDialog(Store store, QWidget *parent);

    FieldBlock *mean() const { return m_mean; }
    FieldBlock *sd() const { return m_sd; }
    FieldBlock *target() const { return m_target; }

protected:
    bool check() override;
    QCoro::Task<> save() override;

private:
    Store m_store;
    FieldBlock *m_mean = nullptr;
    FieldBlock *m_sd = nullptr;
    FieldBlock *m_target = nullptr;
};

// True when saved, false when cancelled, none when dismissed. The dialog stays open while store
// runs and closes once it has stored; a failed store leaves it open with what was typed.
QCoro::Task<std::optional<bool>> showManualProfileDialog(QWidget *parent, ManualProfileDialog::Store store);

} // namespace qc
