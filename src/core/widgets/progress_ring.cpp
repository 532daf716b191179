/*
 * Draws a spinner with no progress value: a 1.4 s looping animation drives m_phase from 0 to 1,
 * and each new value repaints the arc from that phase. The animation runs only while the widget is
 * shown, started in showEvent and stopped in hideEvent.
 */
#include "core/widgets/progress_ring.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace qc {

ProgressRing::ProgressRing(int size, std::optional<QColor> color, QWidget *parent)
    : QWidget(parent), m_size(size), m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass through to what lies under the ring, such as the busy button it sits on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(1400);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toReal();
        update();
    });
}

void ProgressRing::setColor(std::optional<QColor> color)
{
    m_color = std::move(color);
    update();
}

void ProgressRing::showEvent(QShowEvent *) { m_anim->start(); }
void ProgressRing::hideEvent(QHideEvent *) { m_anim->stop(); }

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal sw = strokeWidth();
    // The stroke width is subtracted so that half the pen's width does not spill outside the
    // widget.
    const qreal d = std::min(width(), height()) - sw;
    const QRectF box((width() - d) / 2, (height() - d) / 2, d, d);
    QPen pen(m_color.value_or(AppTheme::current().primary()), sw, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // The arc grows and shrinks while the whole ring turns.
    const qreal span = 40 + 230 * (0.5 - 0.5 * std::cos(m_phase * 2 * M_PI));
    const qreal start = -m_phase * 720.0;
    p.drawArc(box, int(start * 16), int(span * 16));
}

} // namespace qc
