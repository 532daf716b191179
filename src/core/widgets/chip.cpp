/*
 * Draws a rounded button with an optional icon on its leading side and a text that is cut with "…"
 * when the chip is narrower than that text. The size hints add the same padding, reserve and icon
 * room that textBox takes away, so the text is measured against the same box on both sides.
 * shownText elides against textBox, drawnText passes that result through partSpan for painting,
 * and the tooltip event shows the whole name whenever shownText differs from text. m_hover is set
 * only by enter and leave events and affects only the painted tint.
 */
#include "core/widgets/chip.h"

#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QHelpEvent>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace qc {

namespace {
constexpr int kHeight = 34, kPad = 12, kIcon = 18, kGap = 6;
}

Chip::Chip(const QString &text, const QString &icon, QWidget *parent) : QAbstractButton(parent), m_icon(icon)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFont(AppTheme::font(TextStyle::labelLarge));
}

QSize Chip::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Example: a 60.3px text with reserve 4 and an icon gives 60.3 + 24 + 8 + 18 + 6 = 116.3,
    // ceiled to 117, plus one pixel: 118.
    qreal w = fm.horizontalAdvance(text()) + 2 * kPad + 2 * m_reserve;
    if (!m_icon.isEmpty())
        w += kIcon + kGap;
    return QSize(int(std::ceil(w)) + 1, kHeight);
}

QSize Chip::minimumSizeHint() const
{
    const QFontMetricsF fm(font());
    // The minimum leaves room for two ellipsis characters plus the same padding, reserve and icon
    // room; the min with sizeHint keeps a very short text's minimum from exceeding its hint.
    qreal w = fm.horizontalAdvance(QStringLiteral("……")) + 2 * kPad + 2 * m_reserve;
    if (!m_icon.isEmpty())
        w += kIcon + kGap;
    return QSize(std::min(sizeHint().width(), int(std::ceil(w)) + 1), kHeight);
}

void Chip::setTextReserve(int pixels)
{
    // A negative reserve is clamped to zero; updateGeometry is needed because both hints depend on
    // the reserve.
    m_reserve = std::max(0, pixels);
    updateGeometry();
    update();
}

QRectF Chip::textBox() const
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Padding and reserve are taken from both sides, then the icon and gap from the leading side
    // only: the left in a left-to-right chip, the right in a right-to-left one, where paintEvent
    // puts the icon.
    QRectF inner = QRectF(rect()).adjusted(kPad + m_reserve, 0, -kPad - m_reserve, 0);
    if (!m_icon.isEmpty()) {
        if (rtl)
            inner.setRight(inner.right() - kIcon - kGap);
        else
            inner.setLeft(inner.left() + kIcon + kGap);
    }
    return inner;
}

QString Chip::shownText() const
{
    const QFontMetricsF fm(font());
    const qreal room = textBox().width();
    // The half-pixel tolerance keeps a text that overflows the box only by a fraction of a pixel
    // from being cut.
    if (fm.horizontalAdvance(text()) <= room + 0.5)
        return text();
    return fm.elidedText(text(), Qt::ElideRight, room);
}

QString Chip::drawnText() const
{
    return partSpan(shownText());
}

bool Chip::event(QEvent *event)
{
    // Returning true keeps QAbstractButton from showing its own tooltip as well.
    if (event->type() == QEvent::ToolTip && (shownText() != text() || !toolTip().isEmpty())) {
        // A cut chip: the whole name first, then whatever the chip says of itself.
        QString tip = toolTip();
        if (shownText() != text())
            tip = tip.isEmpty() || tip == text() ? text() : text() + QLatin1Char('\n') + tip;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tooltipText(tip), this);
        return true;
    }
    return QAbstractButton::event(event);
}

void Chip::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void Chip::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void Chip::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel antialiased border on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    const bool on = isChecked();
    const QColor fg = !isEnabled() ? theme.muted() : (on ? theme.primary() : theme.text());
    // The hover tint is filled over the base fill, so a hovered checked chip gets both.
    p.fillPath(path, on ? withAlpha(theme.primary(), 0.12) : theme.field());
    if (m_hover && isEnabled())
        p.fillPath(path, withAlpha(theme.text(), 0.05));
    p.setPen(QPen(on ? theme.primary() : theme.divider(), 1));
    p.drawPath(path);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The icon's box ignores the reserve: it sits right at the padding edge, while the text uses
    // textBox.
    const QRectF inner = QRectF(rect()).adjusted(kPad, 0, -kPad, 0);
    if (!m_icon.isEmpty()) {
        const QRectF iconBox(rtl ? inner.right() - kIcon : inner.left(), inner.center().y() - kIcon / 2.0, kIcon, kIcon);
        paintIcon(p, m_icon, on ? theme.primary() : theme.icon(), iconBox);
    }
    p.setPen(fg);
    p.setFont(font());
    p.drawText(textBox(), Qt::AlignCenter | Qt::TextSingleLine, drawnText());
}

} // namespace qc
