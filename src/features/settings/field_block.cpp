/*
 * Builds a stack of label, line edit, error line and help line, where the error and help lines are
 * shown only while their text is non-empty. A hidden-echo field gets a trailing eye action that
 * flips setRevealed; setRevealed switches the echo mode and repaints the eye's icon and tooltip.
 * changeEvent calls it again on a palette change so the icon takes the new theme's colour.
 */
#include "features/settings/field_block.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icons.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qc {

FieldBlock::FieldBlock(const QString &label, Direction direction, Echo echo, QWidget *parent) : QWidget(parent)
{
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("fieldLabel"));
    setTextStyle(m_label, TextStyle::labelMedium);
    m_field = new QLineEdit(this);
    m_field->setProperty("filled", true);
    // Makes the label's mnemonic move focus to the field.
    m_label->setBuddy(m_field);
    // Otherwise the field keeps the direction it inherits from its parent.
    if (direction == Direction::leftToRight)
        m_field->setLayoutDirection(Qt::LeftToRight);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(colors::error.name()));
    m_error->hide();
    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("fieldHelp"));
    m_help->setWordWrap(true);
    setTextStyle(m_help, TextStyle::bodySmall);
    m_help->hide();

    if (echo == Echo::hidden) {
        m_field->setEchoMode(QLineEdit::Password);
        // m_eye exists only for hidden fields. For plain fields setRevealed returns at once, so
        // its call from changeEvent does nothing.
        m_eye = m_field->addAction(QIcon(), QLineEdit::TrailingPosition);
        m_eye->setObjectName(QStringLiteral("revealPassword"));
        connect(m_eye, &QAction::triggered, this, [this] { setRevealed(!m_revealed); });
        // Starts hidden and sets the eye's first icon and tooltip.
        setRevealed(false);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addWidget(m_field);
    layout->addWidget(m_error);
    layout->addWidget(m_help);
}

QString FieldBlock::text() const
{
    return m_field->text();
}

void FieldBlock::setHint(const QString &hint)
{
    m_field->setPlaceholderText(hint);
}

void FieldBlock::setHelp(const QString &help)
{
    m_help->setText(help);
    m_help->setVisible(!help.isEmpty());
}

void FieldBlock::setError(const QString &message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

QString FieldBlock::error() const
{
    return m_error->text();
}

void FieldBlock::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setRevealed(m_revealed); // the eye in the new theme's colour
}

void FieldBlock::setRevealed(bool revealed)
{
    if (!m_eye)
        return;
    m_revealed = revealed;
    m_field->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    // An open eye while the characters are hidden, a crossed-out one while they are shown.
    m_eye->setIcon(tintedIcon(revealed ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                              AppTheme::current().icon()));
    m_eye->setToolTip(revealed ? QStringLiteral("پنهان کردن رمز") : QStringLiteral("نمایش رمز"));
}

} // namespace qc
