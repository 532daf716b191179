// The dialog that shows the Westgard hits of a value before it is stored and asks whether it is
// confirmed (it counts), not confirmed (only shown; a corrective action is required) or cancelled.
#pragma once

#include "core/utils/westgard.h"
#include "features/biochemistry/panel/result_entry.h"

#include <QCoroTask>
#include "core/widgets/form_dialog.h"
#include <QSet>

#include <optional>

class QLabel;
class QPushButton;

namespace qc {

class CorrectiveActionFields;

struct ViolationConfirmDialogState {
    WestgardResult result;
    QString actionText;
    QSet<QString> checked;
    std::optional<QString> error;

    QStringList suggested() const { return Westgard::suggestedActions(result.hits); }
    QString action() const { return composeAction(tickedInOrder(suggested(), checked), actionText); }
};

class ViolationConfirmDialog : public FormDialog {
    Q_OBJECT
public:
    ViolationConfirmDialog(double value, QString unit, WestgardResult result, QWidget *parent = nullptr);

    // Opens the dialog over parent and waits for its answer; none when cancelled.
    static QCoro::Task<std::optional<ViolationDecision>> ask(QWidget *parent, double value, QString unit,
                                                             WestgardResult result);

    double value() const { return m_value; }
    QString unit() const { return m_unit; }
    const ViolationConfirmDialogState &state() const { return m_state; }
    std::optional<ViolationDecision> decision() const { return m_decision; }

    CorrectiveActionFields *actionFields() const { return m_fields; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *rejectButton() const { return m_reject; }
    QPushButton *confirmButton() const { return m_confirm; }
    QLabel *errorLabel() const { return m_error; }

private:
    void showError();
    double m_value;
    QString m_unit;
    ViolationConfirmDialogState m_state;
    std::optional<ViolationDecision> m_decision;
    CorrectiveActionFields *m_fields = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_reject = nullptr;
    QPushButton *m_confirm = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace qc
