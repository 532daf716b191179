// What was typed for a store is never lost. While a store of a form's content runs, its fields
// are held: nothing typed, ticked or picked changes them, so what the form shows when the store
// ends is what was stored. A press that is not taken because a store runs says so.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <initializer_list>

class QLineEdit;
class QWidget;

namespace qc {

// The message of a press, a key or a tick that was not taken because a store still runs.
QString storeBusyText();
// Shows storeBusyText over context's window (in the colour of a refused action), unless it
// shows there already: a key held down says it once.
void tellStoreBusy(QWidget *context);

// A quick-entry field whose text was sent to a store and which stays open for the next value:
// once the store has ended, the field is emptied only when it still holds what was stored, so a
// value typed meanwhile stays in it.
void clearIfStillHolds(QLineEdit *field, const QString &stored);

// Holds every field under the given widgets (the widgets themselves included) for its lifetime:
// text fields and spin boxes turn read-only, drop-downs, check boxes, switches, chips and date
// fields take no press; each attempt says that the store runs. Scrolling and moving the focus
// still work, and nothing looks different. Fields made later are not held. What was read-only
// before stays so afterwards; a widget that goes away meanwhile is passed by.
class FieldHold : public QObject {
public:
    explicit FieldHold(QWidget *root);
    FieldHold(std::initializer_list<QWidget *> roots);
    ~FieldHold() override;
    FieldHold(const FieldHold &) = delete;
    FieldHold &operator=(const FieldHold &) = delete;

    // True while w is one of the fields held.
    bool holds(const QWidget *w) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void take(QWidget *root);
    QList<QPointer<QWidget>> m_watched;
    QList<QPointer<QWidget>> m_madeReadOnly;
};

} // namespace qc
