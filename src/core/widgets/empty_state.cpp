/*
 * Lays out an empty-list notice in one centred column between two stretches: the icon label, the
 * word-wrapped message and the optional action button. paintIconLabel draws the icon pixmap and
 * sets the message colour from the current theme. It runs at construction and again on every
 * palette or style change, because both colours are fixed when drawn.
 */
#include "core/widgets/empty_state.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icons.h"
#include "core/widgets/wrapping_label.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace qc {

EmptyState::EmptyState(QString icon, const QString &message, QAbstractButton *action, QWidget *parent)
    : QWidget(parent), m_iconName(std::move(icon)), m_action(action)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addStretch(1);

    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_icon, 0, Qt::AlignHCenter);
    outer->addSpacing(12);

    m_message = new WrappingLabel(message, this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    setTextStyle(m_message, TextStyle::titleMedium);
    // Full width: a word-wrapped label sized by its own hint clips once the title font is applied.
    outer->addWidget(m_message);

    if (action) {
        outer->addSpacing(16);
        // The empty state takes ownership of the button, so the button is deleted with it.
        action->setParent(this);
        outer->addWidget(action, 0, Qt::AlignHCenter);
    }
    outer->addStretch(1);
    paintIconLabel();
}

QString EmptyState::message() const { return m_message->text(); }

void EmptyState::paintIconLabel()
{
    const AppTheme &theme = AppTheme::current();
    // The pixmap is drawn at the widget's device pixel ratio; its muted colour is baked in, so a
    // theme change needs a new pixmap.
    m_icon->setPixmap(iconPixmap(m_iconName, theme.muted(), 56, devicePixelRatioF()));
    // The medium title style, but in the muted colour.
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(theme.muted().name()));
}

void EmptyState::changeEvent(QEvent *event)
{
    // A palette or style change means the theme may have changed; without this repaint, the icon
    // and message would keep the old muted colour.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintIconLabel();
    QWidget::changeEvent(event);
}

} // namespace qc
