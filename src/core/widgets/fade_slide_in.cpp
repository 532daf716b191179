#include "core/widgets/fade_slide_in.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <algorithm>

namespace qc {

FadeSlideIn::FadeSlideIn(QWidget *child, int index, QWidget *parent) : QWidget(parent), m_child(child), m_index(index)
{
    if (m_child) {
        m_child->setParent(this);
        m_effect = new QGraphicsOpacityEffect(m_child);
        m_effect->setOpacity(0.0);
        m_child->setGraphicsEffect(m_effect);
    }
    setSizePolicy(child ? child->sizePolicy() : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
}

int FadeSlideIn::durationMs(int index) { return 350 + std::clamp(index * 60, 0, 500); }

QSize FadeSlideIn::sizeHint() const { return m_child ? m_child->sizeHint() : QSize(); }
QSize FadeSlideIn::minimumSizeHint() const { return m_child ? m_child->minimumSizeHint() : QSize(); }
bool FadeSlideIn::hasHeightForWidth() const { return m_child && m_child->hasHeightForWidth(); }
int FadeSlideIn::heightForWidth(int width) const { return m_child ? m_child->heightForWidth(width) : -1; }

void FadeSlideIn::placeChild()
{
    if (m_child)
        m_child->setGeometry(0, int(offset()), width(), height());
}

void FadeSlideIn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChild();
}

void FadeSlideIn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started || !m_child)
        return;
    m_started = true;
    auto *anim = new QVariantAnimation(this);
    anim->setDuration(durationMs());
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        if (m_effect)
            m_effect->setOpacity(m_progress);
        placeChild();
    });
    connect(anim, &QVariantAnimation::finished, this, [this] {
        m_progress = 1.0;
        // A settled child needs no effect (effects cost and do not nest well).
        if (m_child)
            m_child->setGraphicsEffect(nullptr);
        m_effect = nullptr;
        placeChild();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace qc
