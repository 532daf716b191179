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
        m_child->installEventFilter(this);
    }
    setSizePolicy(child ? child->sizePolicy() : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
}

int FadeSlideIn::durationMs(int index) { return 350 + std::clamp(index * 60, 0, 500); }

namespace {

// A size of the child, measured once until the child changes.
QSize remembered(std::optional<QSize> &kept, QWidget *child, QSize (QWidget::*measure)() const)
{
    if (!child)
        return QSize();
    if (!kept)
        kept = (child->*measure)();
    return *kept;
}

} // namespace

QSize FadeSlideIn::sizeHint() const { return remembered(m_hint, m_child, &QWidget::sizeHint); }
QSize FadeSlideIn::minimumSizeHint() const { return remembered(m_minimumHint, m_child, &QWidget::minimumSizeHint); }
bool FadeSlideIn::hasHeightForWidth() const { return m_child && m_child->hasHeightForWidth(); }

int FadeSlideIn::heightForWidth(int width) const
{
    if (!m_child)
        return -1;
    return m_heights.get(width, [this](int w) { return m_child->heightForWidth(w); });
}

void FadeSlideIn::childChanged()
{
    m_heights.clear();
    m_hint.reset();
    m_minimumHint.reset();
    updateGeometry();
}

bool FadeSlideIn::event(QEvent *event)
{
    switch (event->type()) {
    // The child's updateGeometry() lands here, as this widget lays its child out itself.
    case QEvent::LayoutRequest:
        childChanged();
        return true;
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        childChanged();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool FadeSlideIn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_child) {
        switch (event->type()) {
        // The child's own layout was invalidated (its content, fonts or style changed). This also
        // comes while this widget is hidden, when the child's updateGeometry() does not reach it.
        case QEvent::LayoutRequest:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::ContentsRectChange:
        case QEvent::Show:
        case QEvent::Hide:
            childChanged();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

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
    // What changed in the child while this was hidden told no one (updateGeometry() only posts to
    // a parent without a layout while it is visible).
    childChanged();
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
