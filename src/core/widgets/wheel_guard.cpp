/*
 * Filters every event of the application. A wheel turn over an unfocused drop-down, spin box or
 * widget marked wheelGuarded is swallowed and re-sent to the nearest scroll area's viewport, so
 * the page scrolls instead. At polish such fields lose wheel focus, so a wheel cannot first focus
 * them and then get through.
 */
#include "core/widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

namespace qc {

namespace {

bool isValueField(const QWidget *w)
{
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           w->property("wheelGuarded").toBool();
}

// The nearest scrolling area around the field, whose viewport takes the wheel instead.
QWidget *scrollTarget(QWidget *field)
{
    for (QWidget *w = field->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            return area->viewport();
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

QWidget *WheelGuard::guardedField(QWidget *widget)
{
    int depth = 0;
    // Checks the widget and at most two ancestors, so the line edit inside an editable drop-down
    // maps to the drop-down itself.
    for (QWidget *w = widget; w && depth < 3; w = w->parentWidget(), ++depth) {
        if (isValueField(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Polish) {
        // A wheel must not give these fields focus either (Qt's default for them), or the guard
        // below would let the same turn of the wheel through.
        if (isValueField(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    QWidget *field = guardedField(widget);
    // A field that has focus, or contains the focus widget, takes the wheel and changes its value
    // as usual.
    if (!field || field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()))
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    // With no scroll area up to the window, nothing is forwarded, yet the turn is still accepted
    // and swallowed.
    if (QWidget *target = scrollTarget(field)) {
        const QPointF pos = target->mapFromGlobal(wheel->globalPosition());
        QWheelEvent forwarded(pos, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                              wheel->modifiers(), wheel->phase(), wheel->inverted(), Qt::MouseEventSynthesizedByApplication,
                              wheel->pointingDevice());
        QCoreApplication::sendEvent(target, &forwarded);
    }
    wheel->accept();
    return true;
}

void installWheelGuard()
{
    // The static makes every later call return at once; with no application yet, nothing is
    // created and a later call can still install it.
    static WheelGuard *guard = nullptr;
    if (guard || !QCoreApplication::instance())
        return;
    guard = new WheelGuard(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(guard);
}

} // namespace qc
