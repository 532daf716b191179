/*
 * Builds and runs the dialog that confirms a value against its Westgard result. The constructor
 * lays out the value, a verdict badge, one help line for each distinct rule hit, an explanation of
 * the two answers, and corrective-action fields that write into m_state. The reject and confirm
 * buttons both go through press: it checks that a rejection carries an action, records m_decision
 * and writes it through store with FormDialog's submitWrite. Cancel clears the decision and
 * rejects. ask opens the dialog, awaits its closing and returns the decision only when the dialog
 * was accepted and is still alive.
 */
#include "features/biochemistry/dialogs/violation_dialog.h"

#include "core/constants/westgard_rules.h"
#include "core/theme/app_theme.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/dialog_wait.h"
#include "core/widgets/field_reveal.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/icons.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/widget_pieces.h"
#include "core/widgets/wrapping_label.h"
#include "features/biochemistry/panel/corrective_action_fields.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qc {

namespace {
// Passed to FormDialog as kContentWidth + 48, which is 588.
const int kContentWidth = 540;

QString titleFor(const WestgardResult &result)
{
    // A reject verdict gets the violation title; any other verdict gets the warning title.
    return result.verdict == QcVerdict::reject ? QStringLiteral("این نتیجه قوانین وستگارد را نقض می\u200cکند")
                                               : QStringLiteral("هشدار قوانین وستگارد");
}
} // namespace

ViolationConfirmDialog::ViolationConfirmDialog(double value, QString unit, WestgardResult result, QWidget *parent,
                                               Store store, QString notDone)
    : FormDialog(titleFor(result), kContentWidth + 48, QStringLiteral("تأیید و ثبت"), parent), m_value(value),
      m_unit(std::move(unit)), m_store(std::move(store)), m_notDone(std::move(notDone))
{
    m_state.result = std::move(result);
    setObjectName(QStringLiteral("ViolationConfirmDialog"));
    const bool rejects = m_state.result.verdict == QcVerdict::reject;
    setTitleIcon(rejects ? QStringLiteral("cancel") : QStringLiteral("warning_amber"),
                 rejects ? colors::error : colors::warning);

    // The labels are parented to the widget that holds the body layout.
    QWidget *content = body()->parentWidget();
    QVBoxLayout *col = body();
    col->setSpacing(8);

    // The number keeps its sign in front ("-5.0", "-1e+300"), the unit reads in its own direction.
    QString valueText = QStringLiteral("مقدار ") + numberSpan(Numbers::format(m_value));
    // Without a unit, neither the unit nor its leading space is added.
    if (!m_unit.isEmpty())
        valueText += QStringLiteral(" ") + nameSpan(m_unit);
    valueText += QStringLiteral(" پیش از ثبت بررسی شد:");
    auto *valueLabel = new WrappingLabel(valueText, content);
    valueLabel->setTextFormat(Qt::PlainText);
    col->addWidget(valueLabel);
    col->addWidget(StatusBadge::verdict(m_state.result.verdict, m_state.result.decisiveRules(), content), 0,
                   Qt::AlignLeading);

    // A rule that is hit more than once is listed once, with the description of its first hit.
    QStringList seen;
    for (const WestgardHit &hit : m_state.result.hits) {
        if (seen.contains(hit.rule))
            continue;
        seen << hit.rule;
        // Each line is coloured by its own hit's verdict, not by the overall verdict.
        col->addWidget(helpLine(QStringLiteral("error_outline"), hit.verdict == QcVerdict::reject ? colors::error : colors::warning,
                                westgardRuleLabel(hit.rule) + QStringLiteral(": ") + hit.description +
                                    QStringLiteral(" (") + hit.probableError + QStringLiteral(")"),
                                content));
    }

    col->addWidget(dividerLine(content));
    auto *question = new QLabel(QStringLiteral("آیا این نتیجه تأیید و در محاسبات ثبت شود؟"), content);
    setTextStyle(question, TextStyle::titleMedium);
    col->addWidget(question);
    col->addWidget(helpLine(QStringLiteral("check_circle"), colors::success,
                            QStringLiteral("تأیید و ثبت: نتیجه ثبت می\u200cشود و در محاسبات (میانگین، انحراف معیار، CV و "
                                           "ارزیابی وستگارد داده\u200cهای بعدی) شرکت می\u200cکند."),
                            content));
    col->addWidget(helpLine(QStringLiteral("block"), colors::error,
                            QStringLiteral("عدم تأیید: نتیجه فقط در نمودار و فهرست داده\u200cها نمایش داده می\u200cشود و در "
                                           "هیچ محاسبه\u200cای شرکت نمی\u200cکند؛ ثبت اقدام اصلاحی برای آن الزامی است."),
                            content));

    col->addWidget(dividerLine(content));
    auto *heading = new QLabel(QStringLiteral("اقدام اصلاحی"), content);
    setTextStyle(heading, TextStyle::titleMedium);
    col->addWidget(heading);
    // The fields write their ticks and text straight into m_state through these pointers. The
    // callback applies each change, then clears any error and hides its label, so a refusal goes
    // away as soon as the user edits.
    m_fields = correctiveActionFields(&m_state.checked, &m_state.actionText, m_state.suggested(),
                                      [this](const std::function<void()> &change) {
                                          change();
                                          m_state.error.reset();
                                          showError();
                                      },
                                      content);
    col->addWidget(m_fields);
    m_error = new WrappingLabel(content);
    m_error->setObjectName(QStringLiteral("actionError"));
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->hide();
    col->addWidget(m_error);
    m_cancel = FormDialog::cancelButton();
    // Removes every connection from Cancel to this dialog, so that only the handler below runs on
    // a press.
    disconnect(m_cancel, nullptr, this, nullptr);
    m_reject = new QPushButton(tintedIcon(QStringLiteral("block"), colors::error), QStringLiteral("عدم تأیید"), this);
    m_reject->setObjectName(QStringLiteral("rejectButton"));
    m_reject->setProperty("variant", QStringLiteral("outlined"));
    m_reject->setStyleSheet(QStringLiteral("QPushButton { color: #EF4444; border: 1px solid #EF4444; }"));
    // With auto-default off, Enter does not trigger the reject button.
    m_reject->setAutoDefault(false);
    m_confirm = actionButton();
    m_confirm->setIcon(tintedIcon(QStringLiteral("check"), Qt::white));
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    // The reject button is placed just before the confirm button in the button row.
    buttonRow()->insertWidget(buttonRow()->indexOf(m_confirm), m_reject);

    // While an answer is being stored the dialog waits for it: cancelling is ignored (reject()).
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (saving())
            return;
        // Clears a decision left by an earlier press whose write failed, so decision() reads none
        // after a cancel.
        m_decision.reset();
        reject();
    });
    connect(m_reject, &QPushButton::clicked, this, [this] { press(true); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { press(false); });
}

void ViolationConfirmDialog::press(bool rejected)
{
    const auto check = [this, rejected] {
        // Confirming always passes; rejecting passes only with an action, either a ticked
        // suggestion or typed text.
        if (!rejected || !m_state.action().isEmpty())
            return true;
        m_state.error = QStringLiteral("برای نتیجه\u200cی تأییدنشده، حداقل یک اقدام را علامت بزنید یا شرح اقدام را "
                                       "بنویسید.");
        showError();
        // The message and the field it is about, in view, with the field ready for typing.
        revealRefusedField(m_fields->textField(), m_error);
        return false;
    };
    const auto save = [this, rejected]() -> QCoro::Task<> {
        // The decision counts only once the dialog closes accepted, that is once it is stored.
        m_decision = ViolationDecision{rejected, m_state.action()};
        // Without a store, an already finished task is returned, so the press completes at once.
        if (!m_store)
            return []() -> QCoro::Task<> { co_return; }();
        return m_store(*m_decision);
    };
    submitWrite(check, save, m_notDone);
}

void ViolationConfirmDialog::showError()
{
    m_error->setText(m_state.error.value_or(QString()));
    // The label is visible exactly when an error is held.
    m_error->setVisible(m_state.error.has_value());
}

QCoro::Task<std::optional<ViolationDecision>> ViolationConfirmDialog::ask(QWidget *parent, double value, QString unit,
                                                                          WestgardResult result, Store store,
                                                                          QString notDone)
{
    // The QPointer turns null if the dialog is destroyed while it is awaited.
    QPointer<ViolationConfirmDialog> dialog = new ViolationConfirmDialog(
        value, std::move(unit), std::move(result), parent, std::move(store), std::move(notDone));
    // openAndWait also returns when the dialog goes away with its parent, so the store that
    // asked never hangs on a dialog that is gone.
    QCoro::Task<int> wait = openAndWait(dialog);
    const int code = co_await std::move(wait);
    // A dialog that was destroyed, for example with its parent, gives none and is not deleted a
    // second time.
    if (!dialog)
        co_return std::nullopt;
    // A decision pressed but not stored (the write failed, then the dialog was cancelled) is none.
    std::optional<ViolationDecision> answer = code == QDialog::Accepted ? dialog->decision() : std::nullopt;
    // The decision is read before deletion, and deleteLater defers the destruction to the event
    // loop.
    dialog->deleteLater();
    co_return answer;
}

} // namespace qc
