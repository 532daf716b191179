/*
 * Draws a rounded card whose fill and border fade over 200 ms from the colour on screen at a
 * change to the new one, and makes the whole card a tap target once an action is set. Both colour
 * setters capture the blend currently shown before storing the new value, so a change made
 * mid-fade starts from what the user sees.
 */
#include "core/widgets/app_card.h"

#include "core/theme/app_theme.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qc {

AppCard::AppCard(QWidget *child, int padding, QWidget *parent) : QWidget(parent), m_padding(padding)
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(padding, padding, padding, padding);
    m_body->setSpacing(12);
    if (child)
        setChild(child);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(200);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    // Each animation step stores the blend factor from 0 to 1 and repaints; paintEvent does the
    // mixing.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
}

void AppCard::setChild(QWidget *child)
{
    // Setting the same child again does nothing, so it is not deleted out from under the caller.
    if (m_child == child)
        return;
    if (m_child) {
        m_body->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = child;
    if (child)
        m_body->addWidget(child);
}

void AppCard::setPadding(int padding)
{
    m_padding = padding;
    m_body->setContentsMargins(padding, padding, padding, padding);
}

void AppCard::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    // An empty function makes the card inert again: arrow cursor, no keyboard focus, no hover
    // shading.
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

QColor AppCard::shownColor() const { return m_color.value_or(AppTheme::current().surface()); }
QColor AppCard::shownBorder() const { return m_borderColor.value_or(AppTheme::current().divider()); }

void AppCard::animateFrom(QColor oldFill, QColor oldBorder)
{
    m_fromFill = oldFill;
    m_fromBorder = oldBorder;
    m_progress = 0.0;
    m_anim->stop();
    m_anim->start();
}

void AppCard::setColor(std::optional<QColor> color)
{
    if (color == m_color)
        return;
    // Halfway through a white-to-red fade, m_progress 0.5 gives the pink now shown, which becomes
    // the start of the next fade.
    const QColor oldFill = mixColors(m_fromFill, shownColor(), m_progress), oldBorder = mixColors(m_fromBorder, shownBorder(), m_progress);
    m_color = color;
    animateFrom(oldFill, oldBorder);
}

void AppCard::setBorderColor(std::optional<QColor> color)
{
    if (color == m_borderColor)
        return;
    const QColor oldFill = mixColors(m_fromFill, shownColor(), m_progress), oldBorder = mixColors(m_fromBorder, shownBorder(), m_progress);
    m_borderColor = color;
    animateFrom(oldFill, oldBorder);
}

void AppCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inset keeps the 1-pixel border on whole pixels instead of blurring across two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    const QColor fill = m_progress < 1.0 ? mixColors(m_fromFill, shownColor(), m_progress) : shownColor();
    const QColor border = m_progress < 1.0 ? mixColors(m_fromBorder, shownBorder(), m_progress) : shownBorder();
    p.fillPath(path, fill);
    if (m_onTap && (m_hover || m_pressed))
        p.fillPath(path, withAlpha(AppTheme::current().text(), m_pressed ? 0.08 : 0.04));
    p.setPen(QPen(border, 1));
    p.drawPath(path);
}

void AppCard::mousePressEvent(QMouseEvent *event)
{
    if (m_onTap && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AppCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_onTap && m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
        // A press released outside the card clears the pressed look without tapping.
        if (rect().contains(event->position().toPoint())) {
            Q_EMIT tapped();
            // Checked again because a slot connected to tapped may have cleared the action.
            if (m_onTap)
                m_onTap();
        }
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AppCard::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void AppCard::leaveEvent(QEvent *)
{
    m_hover = false;
    // If the pointer leaves before release, m_pressed is cleared and that release will not tap.
    m_pressed = false;
    update();
}

void AppCard::keyPressEvent(QKeyEvent *event)
{
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        Q_EMIT tapped();
        // Each key press fires at once, auto-repeat included.
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qc
