// The dialog that shows the Westgard hits of a value before it is stored and asks whether it is
// confirmed (it counts), not confirmed (only shown; a corrective action is required) or cancelled.
// The answer is stored while the dialog stays open, so a write that fails leaves its ticks and
// text for another press.
#pragma once

#include "core/utils/westgard.h"
#include "features/biochemistry/panel/result_entry.h"

#include <QCoroTask>
#include "core/widgets/form_dialog.h"
#include <QSet>

#include <functional>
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
    // Writes the value with the decision pressed. It is handed the decision and must take
    // everything else it needs before its first suspension (the dialog may be gone by then).
    using Store = std::function<QCoro::Task<>(ViolationDecision)>;

    // Without a store a press closes the dialog with its decision at once.
    ViolationConfirmDialog(double value, QString unit, WestgardResult result, QWidget *parent = nullptr,
                           Store store = {}, QString notDone = {});

    // Opens the dialog over parent; each of its two answers is stored through store while it stays
    // open. Resumes with the decision once it is stored; none when the dialog was cancelled or
    // dismissed, also after a failed write (nothing of it was stored). A failed write is told
    // once, as notDone with its reason, and the dialog stays open as it was.
    static QCoro::Task<std::optional<ViolationDecision>> ask(QWidget *parent, double value, QString unit,
                                                             WestgardResult result, Store store, QString notDone);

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
    // Either answer button: check, then store while the dialog stays open.
    void press(bool rejected);
    double m_value;
    QString m_unit;
    ViolationConfirmDialogState m_state;
    std::optional<ViolationDecision> m_decision;
    Store m_store;
    QString m_notDone;
    CorrectiveActionFields *m_fields = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_reject = nullptr;
    QPushButton *m_confirm = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace qc
