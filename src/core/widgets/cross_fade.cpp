/*
 * Lays a snapshot animation over a host widget: a child covering the host paints one pixmap fading
 * out, or two pixmaps cross-fading while sliding vertically, driven from 0 to 1 by a cubic-eased
 * animation. The object name marks the live overlay: runningOn finds it, and each new fade first
 * finishes the one running on that host. finish clears the name before the deferred deletion. An
 * event filter on the host keeps the overlay at full size and on top.
 */
#include "core/widgets/cross_fade.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace qc {

CrossFade::CrossFade(QWidget *host, QPixmap from, QPixmap to, int ms, qreal slide, QColor background)
    : QWidget(host), m_from(std::move(from)), m_to(std::move(to)), m_slide(slide), m_background(std::move(background))
{
    setObjectName(QStringLiteral("crossFade"));
    // The host stays clickable underneath the overlay.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(host->rect());
    host->installEventFilter(this);
    auto *anim = new QVariantAnimation(this);
    anim->setDuration(ms);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toReal();
        update();
    });
    connect(anim, &QVariantAnimation::finished, this, &CrossFade::finish);
    show();
    raise();
    // The animation deletes itself when stopped; its finished signal calls finish, which removes
    // the overlay.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

CrossFade *CrossFade::runningOn(QWidget *host)
{
    return host ? host->findChild<CrossFade *>(QStringLiteral("crossFade"), Qt::FindDirectChildrenOnly) : nullptr;
}

CrossFade *CrossFade::fadeOut(QWidget *host, const QPixmap &from, int ms)
{
    if (CrossFade *old = runningOn(host))
        old->finish();
    return new CrossFade(host, from, QPixmap(), ms, 0.0, QColor());
}

CrossFade *CrossFade::fadeSlide(QWidget *host, const QPixmap &from, const QPixmap &to, int ms, qreal slide,
                                const QColor &background)
{
    if (CrossFade *old = runningOn(host))
        old->finish();
    return new CrossFade(host, from, to, ms, slide, background);
}

void CrossFade::finish()
{
    hide();
    // Clearing the name means runningOn no longer finds this overlay while its deletion is
    // pending.
    setObjectName(QString());
    deleteLater();
}

bool CrossFade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void CrossFade::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A fade-out has no second pixmap: only the first one is drawn, with falling opacity.
    if (m_to.isNull()) {
        p.setOpacity(1.0 - m_t);
        p.drawPixmap(0, 0, m_from);
        return;
    }
    if (m_background.isValid())
        p.fillRect(rect(), m_background);
    // Example: height 400 and slide 0.1 give h = 40; at t = 0 the first pixmap is at y 0 and the
    // second at y 40, at t = 0.5 both are at y 20 at half opacity, and at t = 1 the second is at y
    // 0 and fully opaque.
    const qreal h = height() * m_slide;
    p.setOpacity(1.0 - m_t);
    p.drawPixmap(QPointF(0, h * m_t), m_from);
    p.setOpacity(m_t);
    p.drawPixmap(QPointF(0, h * (1.0 - m_t)), m_to);
}

} // namespace qc
