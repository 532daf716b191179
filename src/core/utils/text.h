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
// Every number of a line ("0.954 تا 1.054") kept whole and left to right, so that a number after a
// Persian word is not taken into that word's direction.
QString ltrNumbers(const QString &text);
// A name the user typed (Persian or Latin) kept whole inside a line, in its own direction.
QString nameSpan(const QString &text);
// A sentence the user typed (a cause, an action, a note) kept whole inside a line: right to left
// when it holds a Persian letter anywhere, as its writer typed it, left to right when it holds none.
// A name is judged by its first strong letter; a sentence is not, since "Lot reagent باز شده" is a
// Persian sentence that begins with a Latin word. Each later line of a multi-line text starts a
// paragraph of its own, read by the same rule.
QString userSentence(const QString &text);
// A message of Persian words around quoted names ("حساب «Sara 2» غیرفعال شد"), as a snack bar or a
// question shows it: each «…» name kept whole in its own direction (judged by its first strong
// letter), and each paragraph that holds a Persian letter laid out right to left, so that a Latin
// name or one starting with a digit neither turns the line nor breaks it apart. A name already
// isolated is left as it is.
QString messageText(const QString &text);
// A field's hint (placeholder) as a field lays it out: each line by its own first strong letter.
// A line holding a Persian letter is marked to read from the right also when it begins with a
// Latin word ("TEa مجاز تست (٪)" keeps its bracket at its end); a line without one is left to
// read from the left. A line already reading from the right is left as it is.
QString hintText(const QString &hint);
// Whether the text holds a letter of the Persian script.
bool hasPersian(const QString &text);
// The separators between the parts of one line.
inline constexpr char16_t kBulletSeparator = u'\u2022';
inline constexpr char16_t kBarSeparator = u'|';
// Parts of one line (a verdict's clauses, a headline's figures, a row's facts) joined by one of the
// separators above with a space on either side, as the screens' texts are written. Where a digit
// can stand beside the separator once the line is laid out, a bullet reads as the Persian zero and
// a bar as the Persian one ("• ۱ رقت" as "۱۰ رقت"): there both gaps are a figure space, as wide as
// a digit, which no line break or elision takes away and no layout collapses. Every part given is
// kept, an empty one too (callers leave out what a line does not show).
QString joinedParts(const QStringList &parts, char16_t separator = kBulletSeparator);
// A line composed earlier with " • " or " | " between its parts (a stored headline), with the gaps
// joinedParts gives it.
QString withVisibleSeparators(const QString &line, char16_t separator = kBulletSeparator);
// The text without the direction marks these helpers add.
QString withoutDirectionMarks(QString text);

} // namespace qc
