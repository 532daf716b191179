#include "features/capa/resolve_dialog.h"

#include "core/widgets/failure_notice.h"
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

QString rowText(const sqlite::Row &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

constexpr int kWidth = 440;

// A labelled text area of two to three lines with its check message below.
TextArea *addTextArea(QVBoxLayout *body, const QString &label, const QString &name, QLabel **error,
                            QWidget *parent)
{
    auto *box = new QVBoxLayout;
    box->setSpacing(4);
    auto *caption = new QLabel(label, parent);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    setTextStyle(caption, TextStyle::labelMedium);
    box->addWidget(caption);
    auto *edit = new TextArea(parent);
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    edit->setLines(2, 3);
    caption->setBuddy(edit);
    box->addWidget(edit);
    *error = new QLabel(parent);
    (*error)->setObjectName(name + QStringLiteral("Error"));
    (*error)->setTextFormat(Qt::PlainText);
    (*error)->setStyleSheet(QStringLiteral("color: %1;").arg(colors::error.name()));
    (*error)->hide();
    box->addWidget(*error);
    body->addLayout(box);
    return edit;
}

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
    return rtlLine(joinedParts({nameSpan(rowText(row, "material_name")) + QStringLiteral(" - ") + nameSpan(rowText(row, "analyte_name")),
                                QStringLiteral("لات ") + nameSpan(rowText(row, "lot_number")),
                                QStringLiteral("مقدار ") + ltrSpan(Numbers::format(row.value(QStringLiteral("value")).toDouble()))},
                               kBarSeparator));
}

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

    disconnect(cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
    connect(cancelButton(), &QPushButton::clicked, this, [this] {
        if (!m_saving)
            done(kCancelled);
    });
    connect(actionButton(), &QPushButton::clicked, this, [this] { submit(); });
}

QString ResolveDialog::causeError() const
{
    return m_causeError->isHidden() ? QString() : m_causeError->text();
}

QString ResolveDialog::actionError() const
{
    return m_actionError->isHidden() ? QString() : m_actionError->text();
}

void ResolveDialog::reject()
{
    // The write cannot be taken back: the dialog waits for it and then reports it.
    if (!m_saving)
        QDialog::reject();
}

bool ResolveDialog::check()
{
    const bool cause = !m_cause->toPlainText().trimmed().isEmpty();
    const bool action = !m_action->toPlainText().trimmed().isEmpty();
    showError(m_causeError, cause ? QString() : QStringLiteral("علت را وارد کنید"));
    showError(m_actionError, action ? QString() : QStringLiteral("اقدام را وارد کنید"));
    return cause && action;
}

QCoro::Task<> ResolveDialog::submit()
{
    if (m_saving)
        co_return;
    if (!check()) {
        if (!m_causeError->isHidden())
            revealRefusedField(m_cause, m_causeError);
        else
            revealRefusedField(m_action, m_actionError);
        co_return;
    }
    m_saving = true;
    actionButton()->setEnabled(false);
    cancelButton()->setEnabled(false);
    const QString cause = m_cause->toPlainText().trimmed();
    const QString action = m_action->toPlainText().trimmed();
    const QString verifier = m_verifier->text().trimmed();
    QPointer<ResolveDialog> self(this);
    std::optional<bool> closed;
    try {
        QCoro::Task<bool> writing = m_store(cause, action, verifier);
        closed = co_await std::move(writing);
    } catch (...) {
        // The dialog stays open with what the user typed; the message floats at the foot of the
        // window behind it, where it hides none of its buttons.
        showFailure(self && self->parentWidget() ? self->parentWidget() : self.data(),
                    QStringLiteral("رسیدگی به نقض ثبت نشد"));
    }
    if (!self)
        co_return;
    m_saving = false;
    actionButton()->setEnabled(true);
    cancelButton()->setEnabled(true);
    if (closed && isVisible())
        done(*closed ? QDialog::Accepted : kGone);
}

} // namespace qc
