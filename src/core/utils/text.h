// Small text helpers shared by the screens.
#pragma once

#include <QString>

namespace qc {

// The first character of a name as the user sees it (several code points may make one).
QString firstCharacter(const QString &text);

// Direction marks for texts where Persian meets numbers or Latin words, so that they read in order.
// A line that reads right to left even when it begins with a Latin word or a number.
QString rtlLine(const QString &text);
// A Latin or number span ("CV=2.72", "QC", "Levey-Jennings") kept whole and left to right inside a
// right-to-left line, without pulling the neutral characters around it to its side.
QString ltrSpan(const QString &text);
// A name the user typed (Persian or Latin) kept whole inside a line, in its own direction.
QString nameSpan(const QString &text);
// The text without the direction marks these helpers add.
QString withoutDirectionMarks(QString text);

} // namespace qc
