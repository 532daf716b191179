/*
 * Draws a checkable button as a rounded track with a sliding knob. Each toggle starts a 150 ms
 * animation of m_pos toward 0 or 1, and each animation step repaints the switch from m_pos alone.
 */
#include "core/widgets/toggle_switch.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace qc {

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(150);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pos = v.toReal();
        update();
    });
    // The slide starts from m_pos, not from 0 or 1, so a toggle made mid-slide turns the knob back
    // from where it is; stop() first ends the running slide.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_anim->stop();
        m_anim->setStartValue(m_pos);
        m_anim->setEndValue(on ? 1.0 : 0.0);
        m_anim->start();
    });
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    QPainterPath path;
    path.addRoundedRect(track, r, r);
    const QColor on = isEnabled() ? theme.primary() : withAlpha(theme.primary(), 0.4);
    const QColor off = theme.field();
    // Track colour, knob colour and knob size all switch when m_pos passes 0.5, halfway through
    // the slide, not at the click.
    QColor fill = m_pos >= 0.5 ? on : off;
    p.fillPath(path, fill);
    p.setPen(QPen(m_pos >= 0.5 ? on : theme.divider(), 1));
    p.drawPath(path);

    // The knob starts at the start edge of the layout direction.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal knobR = m_pos >= 0.5 ? r - 4 : r - 6;
    // At the default 52×32 size, the track is 50×30 at (1,1), so r = 15, startX = 16 and endX =
    // 36. At m_pos 0.25, left to right, the knob centre is at x = 21 with radius 9.
    const qreal startX = track.left() + r, endX = track.right() - r;
    const qreal t = rtl ? 1.0 - m_pos : m_pos;
    const QPointF centre(startX + (endX - startX) * t, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(m_pos >= 0.5 ? QColor(Qt::white) : theme.muted());
    p.drawEllipse(centre, knobR, knobR);
}

} // namespace qc
