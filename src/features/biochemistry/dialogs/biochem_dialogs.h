// The biochemistry screens' own dialogs: the edit of a result's value,
// the corrective action of a result, and the edit of a lot and of an analyte.
#pragma once

#include "core/constants/lot_status.h"
#include "features/biochemistry/biochem_service.h"
#include "features/controls/analyte.h"
#include "features/controls/control_lot.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace qc {

// "ویرایش داده": the new value when saved. The dialog stays open, with the field's message, while
// the field holds no number the program carries.
QCoro::Task<std::optional<double>> editValueDialog(QWidget *parent, QString value);

// The corrective action of one result: the composed text when saved (may be empty).
QCoro::Task<std::optional<QString>> correctiveActionDialog(QWidget *parent, EvaluatedPoint point,
                                                           QStringList suggestions, QString current);

struct LotEdit {
    QString lotNumber;
    std::optional<qint64> startDate;
    LotStatus status = LotStatus::building;
};
// "ویرایش لات"; the state can be changed for an archived lot only when admin is true.
QCoro::Task<std::optional<LotEdit>> editLotDialog(QWidget *parent, ControlLot lot, bool admin);

struct AnalyteEdit {
    QString name;
    std::optional<double> acceptableCv; // none when the field was left empty
};
// "ویرایش تست". The dialog stays open, with the field's message, while the CV field holds text
// that is not a number the program carries.
QCoro::Task<std::optional<AnalyteEdit>> editAnalyteDialog(QWidget *parent, Analyte analyte);

} // namespace qc
