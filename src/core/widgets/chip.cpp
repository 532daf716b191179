#include "core/widgets/chip.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qc {

namespace {
constexpr int kHeight = 34, kPad = 12, kIcon = 18, kGap = 6;
}

Chip::Chip(const QString &text, const QString &icon, QWidget *parent) : QAbstractButton(parent), m_icon(icon)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(AppTheme::font(TextStyle::labelLarge));
}

QSize Chip::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(text()) + 2 * kPad;
    if (!m_icon.isEmpty())
        w += kIcon + kGap;
    return QSize(int(std::ceil(w)) + 1, kHeight);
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
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    const bool on = isChecked();
    const QColor fg = !isEnabled() ? theme.muted() : (on ? theme.primary() : theme.text());
    p.fillPath(path, on ? withAlpha(theme.primary(), 0.12) : theme.field());
    if (m_hover && isEnabled())
        p.fillPath(path, withAlpha(theme.text(), 0.05));
    p.setPen(QPen(on ? theme.primary() : theme.divider(), 1));
    p.drawPath(path);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRectF inner = QRectF(rect()).adjusted(kPad, 0, -kPad, 0);
    if (!m_icon.isEmpty()) {
        const QRectF iconBox(rtl ? inner.right() - kIcon : inner.left(), inner.center().y() - kIcon / 2.0, kIcon, kIcon);
        paintIcon(p, m_icon, on ? theme.primary() : theme.icon(), iconBox);
        if (rtl)
            inner.setRight(inner.right() - kIcon - kGap);
        else
            inner.setLeft(inner.left() + kIcon + kGap);
    }
    p.setPen(fg);
    p.setFont(font());
    p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace qc
