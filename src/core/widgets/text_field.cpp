#include "core/widgets/text_field.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icons.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace qc {

TextField::TextField(const QString &label, const QString &icon, QWidget *parent) : QWidget(parent), m_icon(icon)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    setTextStyle(m_label, TextStyle::labelMedium);
    col->addWidget(m_label);
    m_edit = new QLineEdit(this);
    m_edit->setProperty("filled", true);
    m_edit->setAccessibleName(label);
    col->addWidget(m_edit);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();
    col->addWidget(m_error);
    if (!icon.isEmpty())
        m_iconAction = m_edit->addAction(tintedIcon(icon, AppTheme::current().muted()), QLineEdit::LeadingPosition);
    connect(m_edit, &QLineEdit::returnPressed, this, &TextField::returnPressed);
    m_label->setBuddy(m_edit);
}

QString TextField::text() const { return m_edit->text(); }
void TextField::setText(const QString &text) { m_edit->setText(text); }
QString TextField::label() const { return m_label->text(); }

void TextField::setLeftToRight(bool ltr)
{
    const bool wasLtr = m_ltr;
    m_ltr = ltr;
    m_edit->setLayoutDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
    m_edit->setAlignment(ltr ? Qt::AlignLeft : Qt::AlignRight);
    if (wasLtr == ltr)
        return;
    // Only the text turns: the icon stays at the start of the right-to-left form and the
    // buttons at its end, so the edit's own leading and trailing sides swap.
    const QList<QAction *> actions = m_edit->actions();
    for (QAction *a : actions)
        m_edit->removeAction(a);
    if (m_iconAction)
        m_edit->addAction(m_iconAction, ltr ? QLineEdit::TrailingPosition : QLineEdit::LeadingPosition);
    for (QAction *a : actions)
        if (a != m_iconAction)
            m_edit->addAction(a, ltr ? QLineEdit::LeadingPosition : QLineEdit::TrailingPosition);
}

void TextField::setHidden(bool hidden) { m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal); }
bool TextField::isTextHidden() const { return m_edit->echoMode() == QLineEdit::Password; }

void TextField::setError(const QString &message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    m_edit->setProperty("invalid", !message.isEmpty());
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

QString TextField::error() const { return m_error->isVisible() || !m_error->isHidden() ? m_error->text() : QString(); }

QAction *TextField::addEndAction(const QString &icon, const QString &toolTip)
{
    QAction *action = m_edit->addAction(tintedIcon(icon, AppTheme::current().muted()),
                                        m_ltr ? QLineEdit::LeadingPosition : QLineEdit::TrailingPosition);
    action->setToolTip(toolTip);
    action->setProperty("iconName", icon);
    return action;
}

void TextField::setActionIcon(QAction *action, const QString &icon)
{
    action->setProperty("iconName", icon);
    action->setIcon(tintedIcon(icon, AppTheme::current().muted()));
}

void TextField::retint()
{
    if (m_iconAction)
        m_iconAction->setIcon(tintedIcon(m_icon, AppTheme::current().muted()));
    for (QAction *a : m_edit->actions()) {
        const QString name = a->property("iconName").toString();
        if (!name.isEmpty())
            a->setIcon(tintedIcon(name, AppTheme::current().muted()));
    }
}

void TextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        retint();
    QWidget::changeEvent(event);
}

} // namespace qc
