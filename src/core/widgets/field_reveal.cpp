#include "core/widgets/field_reveal.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace qc {

namespace {

constexpr int kMargin = 8;
// The second pass waits for a sheet that grows to its new content before its body scrolls.
constexpr int kSettleMs = 30;

void ensureVisibleNow(QWidget *widget)
{
    // Innermost first: an outer area then sees where the inner one has put the widget.
    for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(p);
        if (area && area->widget() && area->widget()->isAncestorOf(widget))
            area->ensureWidgetVisible(widget, 0, kMargin);
    }
}

// The widget that takes the typing for a field: its proxy, itself, or its first child that
// takes the focus.
QWidget *focusTarget(QWidget *field)
{
    if (field->focusProxy())
        return field->focusProxy();
    if (field->focusPolicy() & Qt::TabFocus)
        return field;
    const QList<QWidget *> children = field->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && !child->isHidden())
            return child;
    }
    return nullptr;
}

// The widgets in the order they are made visible: the message first, then the field, so that the
// field is in view whatever room is left.
void revealAll(const QList<QPointer<QWidget>> &widgets)
{
    for (const QPointer<QWidget> &w : widgets) {
        if (w)
            ensureVisibleNow(w);
    }
}

void revealSoon(QWidget *context, QList<QPointer<QWidget>> widgets)
{
    revealAll(widgets);
    QPointer<QWidget> guard(context);
    QTimer::singleShot(0, context, [guard, widgets] {
        if (!guard)
            return;
        revealAll(widgets);
        QTimer::singleShot(kSettleMs, guard, [widgets] { revealAll(widgets); });
    });
}

} // namespace

void revealRefusedField(QWidget *field, QWidget *message)
{
    if (!field)
        return;
    if (QWidget *target = focusTarget(field))
        target->setFocus(Qt::OtherFocusReason);
    QList<QPointer<QWidget>> widgets;
    if (message)
        widgets << QPointer<QWidget>(message);
    widgets << QPointer<QWidget>(field);
    revealSoon(field, widgets);
}

namespace {

const char *const kMessageIsNote = "messageIsNote";

bool showsMessage(const QLabel *label, const QWidget *root, bool withNotes = false)
{
    const QWidget *field = label->parentWidget();
    return label->property("role").toString() == QLatin1String("error") && !label->text().isEmpty()
        && !label->isHidden() && label->isVisibleTo(root)
        && (withNotes || !(field && field->property(kMessageIsNote).toBool()));
}

} // namespace

void setMessageIsNote(QWidget *field, bool note)
{
    if (field && field->property(kMessageIsNote).toBool() != note)
        field->setProperty(kMessageIsNote, note);
}

QString fieldMessage(QWidget *field)
{
    if (!field)
        return QString();
    const QList<QLabel *> labels = field->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (QLabel *label : labels) {
        if (showsMessage(label, field, true))
            return label->text();
    }
    return QString();
}

QWidget *firstFieldWithMessage(QWidget *root, bool withNotes)
{
    if (!root)
        return nullptr;
    QWidget *best = nullptr;
    QPoint bestAt;
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (!showsMessage(label, root, withNotes))
            continue;
        QWidget *field = label->parentWidget();
        if (!field || field == root || !focusTarget(field))
            continue;
        const QPoint at = field->mapTo(root, QPoint(0, 0));
        // Top to bottom; on one row, from the start of the right-to-left line.
        if (!best || at.y() < bestAt.y() || (at.y() == bestAt.y() && at.x() > bestAt.x())) {
            best = field;
            bestAt = at;
        }
    }
    return best;
}

} // namespace qc
