// The biochemistry screens' own dialogs: the edit of a result's value,
// the corrective action of a result, and the edit of a lot and of an analyte.
#pragma once

#include "core/constants/lot_status.h"
#include "features/biochemistry/biochem_service.h"
#include "features/controls/analyte.h"
#include "features/controls/control_lot.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qc {

// "ویرایش داده": the new value once save has stored it. The dialog stays open, with the field's
// message, while the field holds no number the program carries; on a failed write it stays open
// with what was typed and says that notDone was not done.
QCoro::Task<std::optional<double>> editValueDialog(QWidget *parent, QString value,
                                                   std::function<QCoro::Task<>(double)> save, QString notDone);

// The corrective action of one result: the composed text (may be empty) once save has stored it;
// on a failed write it stays open with the ticks and the text, as editValueDialog does.
QCoro::Task<std::optional<QString>> correctiveActionDialog(QWidget *parent, EvaluatedPoint point,
                                                           QStringList suggestions, QString current,
                                                           std::function<QCoro::Task<>(QString)> save,
                                                           QString notDone);

struct LotEdit {
    QString lotNumber;
    std::optional<qint64> startDate;
    LotStatus status = LotStatus::building;
};
// "ویرایش لات"; the state can be changed for an archived lot only when admin is true. The dialog
// stores the edit with save while it stays open: the edit when stored; on a failed write it stays
// open with what was typed and says that notDone was not done.
QCoro::Task<std::optional<LotEdit>> editLotDialog(QWidget *parent, ControlLot lot, bool admin,
                                                  std::function<QCoro::Task<>(LotEdit)> save, QString notDone);

struct AnalyteEdit {
    QString name;
    std::optional<double> acceptableCv; // none when the field was left empty
};
// "ویرایش تست". The dialog stays open, with the field's message, while the CV field holds text
// that is not a number the program carries. It stores the edit with save while it stays open, as
// editLotDialog does.
QCoro::Task<std::optional<AnalyteEdit>> editAnalyteDialog(QWidget *parent, Analyte analyte,
                                                          std::function<QCoro::Task<>(AnalyteEdit)> save,
                                                          QString notDone);

} // namespace qc
