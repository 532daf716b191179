/*
 * Holds the fields under one or more root widgets while a store runs. take() walks each root and
 * all its descendants and sorts each widget into one of two groups. Editable text fields and spin
 * boxes are made read-only and recorded. Date fields, drop-downs and checkable buttons are left as
 * they are. Every held widget of either group gets this object as an event filter. The filter lets
 * focus moves, cursor moves and selection through, swallows input that would change a field, and
 * reports each refusal through tellStoreBusy. The destructor removes the filters and turns
 * read-only off again only where take() turned it on.
 */
#include "core/widgets/field_hold.h"

#include "core/theme/app_theme.h"
#include "core/widgets/date_picker_field.h"
#include "core/widgets/snack_bar.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace qc {

namespace {

// none leaves a widget untouched; text is held by being read-only, so only Enter needs filtering;
// press widgets lose their key, mouse and wheel input.
enum class Kind { none, text, press };

// A field whose text the user edits: read-only while held, so its text cannot change by any
// road (typing, pasting, dropping, undoing) and can still be selected and copied.
bool isTextField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

// Climbs from w through its parents and stops at the enclosing window, so the line edit inside a
// DatePickerField counts as part of the date field.
bool insideDateField(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const DatePickerField *>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

// The date check must come first: otherwise the date field's inner line edit would be classed as
// text, and presses that open the calendar would still pass.
Kind kindOf(const QWidget *w)
{
    // A date field is a read-only line that opens the calendar on a press.
    if (insideDateField(w))
        return Kind::press;
    if (isTextField(w))
        return Kind::text;
    if (qobject_cast<const QComboBox *>(w))
        return Kind::press;
    if (auto *button = qobject_cast<const QAbstractButton *>(w); button && button->isCheckable())
        return Kind::press;
    return Kind::none;
}

bool isReadOnly(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->isReadOnly();
    if (auto *e = qobject_cast<const QTextEdit *>(w))
        return e->isReadOnly();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return e->isReadOnly();
    if (auto *e = qobject_cast<const QAbstractSpinBox *>(w))
        return e->isReadOnly();
    // Any widget outside the four text types reports true, so take() never sets it read-only or
    // records it.
    return true;
}

void setReadOnly(QWidget *w, bool on)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(on);
    else if (auto *e = qobject_cast<QTextEdit *>(w))
        e->setReadOnly(on);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        e->setReadOnly(on);
    else if (auto *e = qobject_cast<QAbstractSpinBox *>(w))
        e->setReadOnly(on);
}

// Focus keys and bare modifiers pass for every kind, so Tab navigation works and pressing Ctrl
// before a shortcut raises no message.
bool movesFocusOnly(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

// A key that would change a text field: a character, a deletion, Enter (which stores), or a
// paste, cut, undo or redo.
bool wouldEdit(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
        key->matches(QKeySequence::Redo))
        return true;
    // Arrows and Home carry empty text and pass, so cursor moves and Shift-selection still work on
    // a held field.
    return !key->text().isEmpty() && key->text().at(0).isPrint();
}

} // namespace

QString storeBusyText()
{
    return QStringLiteral("ثبت قبلی هنوز در جریان است؛ این کار انجام نشد. پس از پایان ثبت دوباره امتحان کنید.");
}

void tellStoreBusy(QWidget *context)
{
    if (!context)
        return;
    // Key auto-repeat calls this again and again; comparing with the shown snack bar's message
    // keeps it at one message instead of a stream.
    if (SnackBar *shown = SnackBar::current(context); shown && shown->message() == storeBusyText())
        return;
    SnackBar::show(context, storeBusyText(), colors::warning);
}

void clearIfStillHolds(QLineEdit *field, const QString &stored)
{
    // Example: the field stored "10" and the user then typed "12"; the texts differ, so "12"
    // stays.
    if (field && field->text() == stored)
        field->clear();
}

FieldHold::FieldHold(QWidget *root)
{
    take(root);
}

FieldHold::FieldHold(std::initializer_list<QWidget *> roots)
{
    for (QWidget *root : roots)
        take(root);
}

void FieldHold::take(QWidget *root)
{
    if (!root)
        return;
    // The root itself is part of the list, so a hold on a single field holds that field.
    QList<QWidget *> all{root};
    all += root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        const Kind kind = kindOf(w);
        // Skipping widgets already watched keeps overlapping roots from installing the filter
        // twice or recording read-only twice.
        if (kind == Kind::none || holds(w))
            continue;
        if (kind == Kind::text) {
            // One read-only already takes no typing: nothing to hold.
            if (isReadOnly(w))
                continue;
            setReadOnly(w, true);
            // Only widgets this hold changed are recorded, so a field that was read-only before
            // stays so afterwards.
            m_madeReadOnly << w;
        }
        w->installEventFilter(this);
        m_watched << w;
    }
}

FieldHold::~FieldHold()
{
    // A QPointer turns null when its widget is deleted during the hold, and those entries are
    // passed by.
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    for (const QPointer<QWidget> &w : std::as_const(m_madeReadOnly))
        if (w)
            setReadOnly(w, false);
}

bool FieldHold::holds(const QWidget *w) const
{
    return std::any_of(m_watched.cbegin(), m_watched.cend(), [w](const QPointer<QWidget> &p) { return p == w; });
}

bool FieldHold::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    const Kind kind = kindOf(w);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (movesFocusOnly(key))
            return false;
        if (kind == Kind::text) {
            // Moving the cursor and selecting stay; anything that would edit is told.
            if (!wouldEdit(key))
                return false;
            // Other edit keys return false: the read-only field receives them and ignores them
            // itself.
            tellStoreBusy(w);
            // Enter would start another store.
            return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        }
        // For press widgets, any key besides focus keys is consumed, such as Space on a check box
        // or arrows on a drop-down.
        tellStoreBusy(w);
        return true;
    }
    case QEvent::KeyRelease:
        // The release is eaten as well, because a button acts on the release of Space.
        return kind == Kind::press && !movesFocusOnly(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (kind != Kind::press)
            return false;
        tellStoreBusy(w);
        return true;
    case QEvent::MouseButtonRelease:
        // Swallowing the release as well as the press leaves a button no completed click.
        return kind == Kind::press;
    case QEvent::Wheel:
        // An unfocused drop-down hands the wheel to its page already; a focused one would turn.
        return kind == Kind::press && (w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
    default:
        return false;
    }
}

} // namespace qc
