#include "core/widgets/busy_button.h"

#include "core/widgets/icons.h"
#include "core/widgets/progress_ring.h"

#include <QEvent>
#include <QPixmap>
#include <QPushButton>

namespace qc {

namespace {
// The gap the style leaves between a push button's icon and its text.
constexpr int kIconGap = 4;
} // namespace

BusyButton::BusyButton(QPushButton *button, const QString &icon, const QColor &iconColor, const QColor &ringColor,
                       int ringSize)
    : QObject(button), m_button(button), m_icon(icon), m_iconColor(iconColor)
{
    m_ring = new ProgressRing(ringSize, ringColor, button);
    m_ring->setObjectName(QStringLiteral("busyRing"));
    m_ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ring->hide();
    button->installEventFilter(this);
    showIcon();
}

void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setEnabled(!busy);
    showIcon();
    m_ring->setVisible(busy);
    placeRing();
}

void BusyButton::setIconColor(const QColor &color)
{
    m_iconColor = color;
    showIcon();
}

void BusyButton::showIcon()
{
    if (m_busy) {
        QPixmap clear(m_button->iconSize());
        clear.fill(Qt::transparent);
        m_button->setIcon(QIcon(clear));
    } else {
        m_button->setIcon(tintedIcon(m_icon, m_iconColor));
    }
}

void BusyButton::placeRing()
{
    // The icon and the text are centred together, the icon at the start of the line (the
    // right in a right-to-left window): the ring is centred on the icon's place.
    const QSize icon = m_button->iconSize();
    const int text = m_button->text().isEmpty() ? 0 : kIconGap + m_button->fontMetrics().horizontalAdvance(m_button->text());
    const int content = icon.width() + text;
    const int iconLeft = m_button->isRightToLeft() ? (m_button->width() + content) / 2 - icon.width()
                                                   : (m_button->width() - content) / 2;
    m_ring->move(iconLeft + (icon.width() - m_ring->width()) / 2, (m_button->height() - m_ring->height()) / 2);
}

bool BusyButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::LayoutDirectionChange:
            placeRing();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qc
