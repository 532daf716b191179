/*
 * Builds the dialog that closes one open violation: a plain-text context line, two required text
 * areas, each with a hidden message label under it, and an optional verifier field, all added to
 * the FormDialog body. A press of the action button runs submit. submit checks both areas and
 * focuses the first refused one; otherwise it hands the trimmed texts to the stored write through
 * submitWrite. The write's answer lands in m_gone, and done turns an acceptance into kGone when
 * the write found the violation no longer open. The cancel button is rewired so it closes the
 * dialog only while no write is running.
 */
#include "features/capa/resolve_dialog.h"

#include "core/constants/westgard_rules.h"
#include "core/theme/app_theme.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/field_block.h"
#include "core/widgets/field_reveal.h"
#include "core/widgets/icons.h"
#include "core/widgets/text_area.h"
#include "core/widgets/wrapping_label.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qc {

namespace {

// Reads one column of the row, looked up by its name, as text.
QString rowText(const sqlite::Row &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

// Fixed width handed to FormDialog for this dialog.
constexpr int kWidth = 440;

// A labelled text area of two to three lines with its check message below.
TextArea *addTextArea(QVBoxLayout *body, const QString &label, const QString &name, QLabel **error,
                            QWidget *parent)
{
    // Caption, area and message share one box layout with 4 px spacing, so the message sits
    // directly under its area.
    auto *box = new QVBoxLayout;
    box->setSpacing(4);
    auto *caption = new QLabel(label, parent);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    setTextStyle(caption, TextStyle::labelMedium);
    box->addWidget(caption);
    auto *edit = new TextArea(parent);
    edit->setObjectName(name);
    // Tab moves focus to the next field instead of typing a tab character into the text.
    edit->setTabChangesFocus(true);
    edit->setLines(2, 3);
    // Making the caption the area's buddy lets the caption's mnemonic move focus into the area.
    caption->setBuddy(edit);
    box->addWidget(edit);
    *error = new QLabel(parent);
    (*error)->setObjectName(name + QStringLiteral("Error"));
    (*error)->setTextFormat(Qt::PlainText);
    (*error)->setStyleSheet(QStringLiteral("color: %1;").arg(colors::error.name()));
    (*error)->hide();
    // The message label is plain text and hidden until showError gives it a message. Its object
    // name is the field name plus "Error", for example "causeFieldError".
    box->addWidget(*error);
    body->addLayout(box);
    return edit;
}

// An empty message hides the label, so passing QString() clears an earlier refusal.
void showError(QLabel *label, const QString &message)
{
    label->setText(message);
    label->setVisible(!message.isEmpty());
}

} // namespace

QString ResolveDialog::dialogTitle(const sqlite::Row &row)
{
    return QStringLiteral("اقدام اصلاحی — قانون ") + westgardRuleLabel(rowText(row, "rule"));
}

QString ResolveDialog::dialogContext(const sqlite::Row &row)
{
    // Three parts joined by kBarSeparator inside one right-to-left line. The value goes through
    // Numbers::format and an LTR span so its digits and sign keep their order between the Persian
    // parts.
    return rtlLine(joinedParts({nameSpan(rowText(row, "material_name")) + QStringLiteral(" - ") + nameSpan(rowText(row, "analyte_name")),
                                QStringLiteral("لات ") + nameSpan(rowText(row, "lot_number")),
                                QStringLiteral("مقدار ") + ltrSpan(Numbers::format(row.value(QStringLiteral("value")).toDouble()))},
                               kBarSeparator));
}

// The store is moved into the dialog. It is the only path from here to the database, and submit
// calls it.
ResolveDialog::ResolveDialog(const sqlite::Row &row, Store store, QWidget *parent)
    : FormDialog(ResolveDialog::dialogTitle(row), kWidth, QStringLiteral("ثبت و بستن نقض"), parent),
      m_store(std::move(store))
{
    setObjectName(QStringLiteral("resolveDialog"));
    auto *context = new WrappingLabel(ResolveDialog::dialogContext(row), this);
    context->setObjectName(QStringLiteral("resolveContext"));
    context->setTextFormat(Qt::PlainText);
    setTextStyle(context, TextStyle::bodySmall);
    body()->addWidget(context);
    m_cause = addTextArea(body(), QStringLiteral("علت احتمالی *"), QStringLiteral("causeField"), &m_causeError, this);
    m_action = addTextArea(body(), QStringLiteral("اقدام انجام\u200cشده *"), QStringLiteral("actionField"), &m_actionError,
                           this);
    m_verifier = new FieldBlock(QStringLiteral("تأییدکننده"), FieldBlock::Direction::page, FieldBlock::Echo::plain, this);
    m_verifier->setObjectName(QStringLiteral("verifierField"));
    body()->addWidget(m_verifier);
    actionButton()->setIcon(tintedIcon(QStringLiteral("check"), Qt::white));

    // FormDialog's own link from cancel to reject is removed first. Without this, a press during a
    // write would still reject the dialog.
    disconnect(cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
    // While saving() holds, a cancel press does nothing. Otherwise the dialog closes with
    // kCancelled, which the caller can tell apart from Rejected.
    connect(cancelButton(), &QPushButton::clicked, this, [this] {
        if (!saving())
            done(kCancelled);
    });
    connect(actionButton(), &QPushButton::clicked, this, [this] { submit(); });
}

// Gives the message only while it is shown, so a hidden label's leftover text reads as no error.
QString ResolveDialog::causeError() const
{
    return m_causeError->isHidden() ? QString() : m_causeError->text();
}

QString ResolveDialog::actionError() const
{
    return m_actionError->isHidden() ? QString() : m_actionError->text();
}

// For example, Accepted with m_gone set closes with kGone (3); Rejected, kCancelled, and Accepted
// without m_gone pass through unchanged.
void ResolveDialog::done(int code)
{
    // A write that found the violation no longer open stored nothing: the dialog says so.
    QDialog::done(code == QDialog::Accepted && m_gone ? kGone : code);
}

bool ResolveDialog::check()
{
    // Whitespace-only text counts as empty. Both fields are checked on every call, so both
    // messages update together.
    const bool cause = !m_cause->toPlainText().trimmed().isEmpty();
    const bool action = !m_action->toPlainText().trimmed().isEmpty();
    showError(m_causeError, cause ? QString() : QStringLiteral("علت را وارد کنید"));
    showError(m_actionError, action ? QString() : QStringLiteral("اقدام را وارد کنید"));
    return cause && action;
}

QCoro::Task<> ResolveDialog::submit()
{
    // On a refusal the cause field is revealed if its message shows, otherwise the action field,
    // so focus lands on the first refused field in form order.
    const auto passes = [this] {
        if (check())
            return true;
        if (!m_causeError->isHidden())
            revealRefusedField(m_cause, m_causeError);
        else
            revealRefusedField(m_action, m_actionError);
        return false;
    };
    // The values are read at the press; the write may outlive the dialog.
    const auto save = [this] {
        // The inner coroutine awaits the write and stores !closed in m_gone only if the QPointer
        // shows the dialog still exists. A false answer, meaning the violation was not open, makes
        // done close as kGone.
        return [](QCoro::Task<bool> writing, QPointer<ResolveDialog> self) -> QCoro::Task<> {
            const bool closed = co_await std::move(writing);
            if (self)
                self->m_gone = !closed;
        }(m_store(m_cause->toPlainText().trimmed(), m_action->toPlainText().trimmed(), m_verifier->text().trimmed()),
                 QPointer<ResolveDialog>(this));
    };
    // submitWrite gets the check, the write and the failure message; submit awaits the whole
    // press.
    QCoro::Task<> press = submitWrite(passes, save, QStringLiteral("رسیدگی به نقض ثبت نشد"));
    co_await std::move(press);
}

} // namespace qc
