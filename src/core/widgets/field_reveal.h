// Bringing a field into sight: every scroll area around it scrolls so that the field is seen
// whole. A form that refuses a save or a submit because of a field shows that field, with its
// message, and gives it the focus, so the refusal is never out of view.
#pragma once

#include <QString>

class QWidget;

namespace qc {

// A save refused because of this field: the field (and, when given, a message of its own that
// sits outside it) is scrolled into view in every scroll area that holds it, and the field
// takes the focus. Scrolled now and again once the layouts have taken in what was just shown
// (a message that appeared, a sheet that grew). The message stays in view with the field when
// there is room; the field wins when there is not.
void revealRefusedField(QWidget *field, QWidget *message = nullptr);

// The topmost widget under root (the first of its row in reading order) that shows a message of a
// failed check (a text field or a data field whose message is not empty, and no note), or nullptr.
// withNotes: a field whose message is a note counts too.
QWidget *firstFieldWithMessage(QWidget *root, bool withNotes = false);

// Marks the message a field shows now as a note: it tells what was left out by a rule and refuses
// nothing, so firstFieldWithMessage passes it by. A field's message is a refusal unless marked.
void setMessageIsNote(QWidget *field, bool note);

// The message a field found by firstFieldWithMessage shows under it, or empty (also for nullptr).
QString fieldMessage(QWidget *field);

} // namespace qc
