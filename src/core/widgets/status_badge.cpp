/*
 * Draws a pill-shaped badge: a translucent fill and border of one colour, an optional icon at the
 * start and a single-line label. sizeHint() measures label, paddings and icon with the same font
 * paintEvent draws with, and the fixed size policy keeps the badge as wide as that. setLabel()
 * asks for new geometry, while setColor() only repaints. The verdict and notValid factories choose
 * colour, icon and label per case.
 */
#include "core/widgets/status_badge.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qc {

namespace {
// Horizontal and vertical padding, icon side and gap between icon and label, in pixels.
constexpr int kPadX = 10, kPadY = 5, kIcon = 15, kGap = 5;
}

StatusBadge::StatusBadge(QString label, QColor color, QString icon, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_color(std::move(color)), m_icon(std::move(icon))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QString());
}

StatusBadge *StatusBadge::notValid(const QString &label, QWidget *parent)
{
    return new StatusBadge(label, colors::warning, QStringLiteral("warning_amber"), parent);
}

StatusBadge *StatusBadge::verdict(QcVerdict verdict, const QStringList &ruleCodes, QWidget *parent)
{
    // Reject and warning labels carry the rule codes; any other value reaches the accept badge,
    // which ignores them.
    switch (verdict) {
    case QcVerdict::reject:
        return new StatusBadge(QcVerdictX::shownLabelWithRules(verdict, ruleCodes), colors::error,
                               QStringLiteral("cancel"), parent);
    case QcVerdict::warning:
        return new StatusBadge(QcVerdictX::shownLabelWithRules(verdict, ruleCodes), colors::warning,
                               QStringLiteral("warning"), parent);
    case QcVerdict::accept:
        break;
    }
    return new StatusBadge(QcVerdictX::label(QcVerdict::accept), colors::success, QStringLiteral("check_circle"),
                           parent);
}

void StatusBadge::setLabel(const QString &label)
{
    m_label = label;
    updateGeometry();
    update();
}

void StatusBadge::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QFont StatusBadge::labelFont() const
{
    QFont f(AppTheme::fontFamily());
    // 12.5 scaled by 0.75 gives 9.375 points.
    f.setPointSizeF(12.5 * 0.75);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize StatusBadge::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    // Label advance 60 gives 80; with an icon 100, and the +1 below makes 101. A font height of 13
    // gives max(13, 15) + 10 = 25.
    qreal w = fm.horizontalAdvance(m_label) + 2 * kPadX;
    if (!m_icon.isEmpty())
        w += kIcon + kGap;
    const qreal h = std::max<qreal>(fm.height(), kIcon) + 2 * kPadY;
    return QSize(int(std::ceil(w)) + 1, int(std::ceil(h)));
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel border lies on pixel centres inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // Half the height turns the ends into full semicircles, capped at 20.
    const qreal radius = std::min<qreal>(20, box.height() / 2);
    path.addRoundedRect(box, radius, radius);
    // Fill at 12% alpha, border at 40%, both of the badge's colour.
    p.fillPath(path, withAlpha(m_color, 0.12));
    p.setPen(QPen(withAlpha(m_color, 0.40), 1));
    p.drawPath(path);

    // Start edge follows the layout direction: icon first, then the label.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRectF inner = QRectF(rect()).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    if (!m_icon.isEmpty()) {
        const qreal y = inner.center().y() - kIcon / 2.0;
        // The icon sits at the start edge, centred vertically; the label's box then loses the icon
        // and gap on that side.
        const QRectF iconBox(rtl ? inner.right() - kIcon : inner.left(), y, kIcon, kIcon);
        paintIcon(p, m_icon, m_color, iconBox);
        if (rtl)
            inner.setRight(inner.right() - kIcon - kGap);
        else
            inner.setLeft(inner.left() + kIcon + kGap);
    }
    p.setFont(labelFont());
    p.setPen(m_color);
    // Centred in the space left after the icon.
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine, m_label);
}

} // namespace qc
