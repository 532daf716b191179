// The dialog of a new lot of a control material: its lot number and the date it is first
// used. Every lot is separate: a number that already exists makes a second lot.
#pragma once

#include "features/biochemistry/dialogs/master_data_dialog.h"
#include "features/controls/control_material.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace qc {

class ControlsRepository;
class DatePickerField;
class FieldBlock;

class LotDialog : public MasterDataDialog {
    Q_OBJECT
public:
    LotDialog(ControlsRepository &repo, const ControlMaterial &material, QWidget *parent);

    FieldBlock *lotNumber() const { return m_lotNumber; }
    DatePickerField *startDate() const { return m_startDate; }
    // The start date that will be stored: the moment the dialog opened, until a date is picked.
    qint64 startMs() const { return m_startMs; }
    void setStartMs(qint64 ms);

    // The id of the lot made, shared so that it outlives the dialog.
    std::shared_ptr<std::optional<qint64>> createdId() const { return m_createdId; }

protected:
    bool check() override;
    QCoro::Task<> save() override;

private:
    ControlsRepository &m_repo;
    qint64 m_materialId;
    qint64 m_startMs;
    FieldBlock *m_lotNumber = nullptr;
    DatePickerField *m_startDate = nullptr;
    std::shared_ptr<std::optional<qint64>> m_createdId = std::make_shared<std::optional<qint64>>();
};

// The new lot's id when created; none when cancelled or dismissed. The lot starts building.
QCoro::Task<std::optional<qint64>> showLotDialog(QWidget *parent, ControlsRepository &repo, ControlMaterial material);

} // namespace qc
