// The dialog of a new analyte of a control material: its name and acceptable CV.
#pragma once

#include "features/biochemistry/dialogs/master_data_dialog.h"

#include <QCoroTask>

#include <optional>

namespace qc {

class ControlsRepository;
class FieldBlock;

class AnalyteDialog : public MasterDataDialog {
    Q_OBJECT
public:
    AnalyteDialog(ControlsRepository &repo, qint64 materialId, QWidget *parent);

    FieldBlock *name() const { return m_name; }
    FieldBlock *acceptableCv() const { return m_cv; }

protected:
    bool check() override;
    QCoro::Task<> save() override;

private:
    ControlsRepository &m_repo;
    qint64 m_materialId;
    FieldBlock *m_name = nullptr;
    FieldBlock *m_cv = nullptr;
};

// True when saved, false when cancelled, none when dismissed.
QCoro::Task<std::optional<bool>> showAnalyteDialog(QWidget *parent, ControlsRepository &repo, qint64 materialId);

} // namespace qc
