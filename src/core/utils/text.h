// Small text helpers shared by the screens.
#pragma once

#include <QString>
#include <QStringList>

namespace qc {

// The first character of a name as the user sees it (several code points may make one).
QString firstCharacter(const QString &text);

// Direction marks for texts where Persian meets numbers or Latin words, so that they read in order.
// A line that reads right to left even when it begins with a Latin word or a number.
QString rtlLine(const QString &text);
// rtlLine for every paragraph of a multi-line text (a message of several lines).
QString rtlParagraphs(const QString &text);
// A Latin or number span ("CV=2.72", "QC", "Levey-Jennings") kept whole and left to right inside a
// right-to-left line, without pulling the neutral characters around it to its side.
QString ltrSpan(const QString &text);
// A number inside a line kept whole and left to right with its sign in front ("-5.0", "-1e+300").
QString numberSpan(const QString &number);
// Every number of a line ("0.954 تا 1.054", "-1e+300") kept whole and left to right, so that a number after a
// Persian word is not taken into that word's direction.
QString ltrNumbers(const QString &text);
// The one reading rule for a text the user typed (a name or a sentence alike): right to left when
// it holds a Persian letter anywhere ("Lipid کنترل سطح ۲", "Dr. رضایی"), left to right when it
// holds none ("Glucose 2"). Fields, labels, rows, dialogs, messages and reports all follow it.
Qt::LayoutDirection userTextDirection(const QString &text);
// A Persian sentence of the program's (a help text, an advice) as a label or a report shows it:
// each paragraph read from the right, each Latin term ending in a percent sign ("CV٪", "CV%")
// kept whole, so that its sign is not taken to the term's other side, and Latin names listed
// with the Persian comma ("RBC، Hb، Plt") each kept apart, so that the list reads from the right.
QString persianSentence(const QString &text);
// Whether the text holds a Latin term ending in a percent sign ("CV٪", "TE%"), which
// persianSentence keeps whole.
bool holdsPercentTerm(const QString &text);
// A label of the program's (a tile's name, a column heading, a section's title, an axis title) as
// a screen shows it, when it holds a Latin term ending in a percent sign: each such term kept whole
// so that its sign stays at its end ("CV% (مجاز 5.0)", "TE%"), a label with a Persian letter read
// from the right, one without read from the left as a whole ("Lab CV%"). Any other label is
// returned as it stands.
QString labelText(const QString &label);
// A name the user typed kept whole inside a line, isolated in the direction userTextDirection gives.
QString nameSpan(const QString &text);
// A sentence the user typed (a cause, an action, a note) kept whole inside a line, by the same rule
// as a name. Each later line of a multi-line text starts a paragraph of its own, read by the same
// rule.
QString userSentence(const QString &text);
// A text the user typed shown alone in a label, a row or a title, as its field shows it while it is
// typed: a paragraph that holds a Persian letter reads from the right and stands at the right (so a
// long one starts its first line there), one without reads from the left. Each paragraph of a
// multi-line text by the same rule.
QString userText(const QString &text);
// A message of Persian words around quoted names ("حساب «Sara 2» غیرفعال شد"), as a snack bar or a
// question shows it: each «…» name kept whole in its own direction (by userTextDirection), and
// each paragraph that holds a Persian letter laid out right to left, so that a Latin
// name or one starting with a digit neither turns the line nor breaks it apart. A name already
// isolated is left as it is.
QString messageText(const QString &text);
// A field's hint (placeholder) as a field lays it out: each line by its own first strong letter.
// A line holding a Persian letter is marked to read from the right also when it begins with a
// Latin word ("TEa مجاز تست (٪)" keeps its bracket at its end); a line without one is left to
// read from the left. A line already reading from the right is left as it is.
QString hintText(const QString &hint);
// A tile's label as the tile shows it before its value: read from the right whatever letter it
// begins with ("SD اختلاف", "Mean"), the label whole in its own direction, its colon after it.
QString tileLabelText(const QString &label);
// A tile's value: a number or a Latin value left to right with its sign in front ("-5.000"); one
// holding a Persian word ("0.954 تا 1.054") read from the right with each number whole.
QString tileValueText(const QString &value);
// A text handed to a tooltip so that it is shown as it stands: a tooltip takes a text that begins
// like markup ("<b>…", "Lot <A> 2", "&lt;") for rich text and would drop its tags, so such a text is
// handed over escaped, its lines kept; any other text is returned unchanged.
QString tooltipText(const QString &text);
// Whether the text holds a letter of the Persian script.
bool hasPersian(const QString &text);
// A text kept whole inside a line, or shown alone, in the direction it reads: a line the program
// composed with marks of its own (a line joined from parts such as "ABC-123 • 1405/07/05",
// "«name» - «name»", "لات «12»") reads right to left, one that is a single isolate already is left
// as it is, and a plain one (a typed name) goes by userTextDirection.
QString partSpan(const QString &part);
// The separators between the parts of one line.
inline constexpr char16_t kBulletSeparator = u'\u2022';
inline constexpr char16_t kBarSeparator = u'|';
// Parts of one line (a verdict's clauses, a headline's figures, a row's facts) as a screen or a
// report shows them: the line reads right to left, each part isolated in its own direction (by
// userTextDirection), joined by one of the separators above with a space on either side. Where a
// digit can stand beside the separator once the line is laid out, a bullet reads as the Persian
// zero and a bar as the Persian one ("• ۱ رقت" as "۱۰ رقت"): there both gaps are a figure space, as
// wide as a digit, which no line break or elision takes away and no layout collapses. Every part
// given is kept, an empty one too (callers leave out what a line does not show).
QString joinedParts(const QStringList &parts, char16_t separator = kBulletSeparator);
// Parts of a list inside a line (a verdict's rules, "1:3s، R:4s") as a screen or a report shows
// them: read from the right, each part isolated in its own direction, joined by the Persian comma
// and a space. The list is an isolate of its own, so the line around it keeps its order.
QString listedParts(const QStringList &parts);
// Parts joined with the plain " • " or " | ", without marks: the form a stored text (a saved
// record's headline) keeps; withVisibleSeparators shows it.
QString plainJoinedParts(const QStringList &parts, char16_t separator = kBulletSeparator);
// A line composed earlier with " • " or " | " between its parts (a stored headline; also one
// stored with figure spaces for gaps), shown as joinedParts shows its parts.
QString withVisibleSeparators(const QString &line, char16_t separator = kBulletSeparator);
// The text without the direction marks these helpers add.
QString withoutDirectionMarks(QString text);

} // namespace qc
