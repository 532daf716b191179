/*
 * Owned by the chart it repaints (its QObject parent), this animation moves progress from 0 to 1
 * and calls update on every step. restart(false) settles at 1 at once.
 */
#include "core/charts/chart_animation.h"

#include <QVariantAnimation>
#include <QWidget>

namespace qc::charts {

ChartAnimation::ChartAnimation(QWidget *chart) : QObject(chart), m_chart(chart)
{
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kDurationMs);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        m_chart->update();
    });
}

void ChartAnimation::restart(bool animate)
{
    // Stopping first makes a restart mid-run begin again from 0.
    m_animation->stop();
    m_progress = animate ? 0.0 : 1.0;
    if (animate)
        m_animation->start();
    m_chart->update();
}

} // namespace qc::charts
