// Preparing mixed Persian, Latin and numeric text for the PDF writer, and mirroring tables so
// that the first column in reading order stands at the right edge.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qc {

// The shaping-ready form of one text: half-spaces become thin spaces, numbers that stand between
// Persian words print in Persian digits, and a text that would otherwise start left to right gets
// a right-to-left mark in front. A number's neighbours are read past the marks U+200E and U+200F,
// so a number whose sign a mark keeps in front prints the same digits as without it (an isolate
// is no mark: a typed name isolated in a line keeps its digits). Idempotent.
QString pdfFa(const QString &text);

// Every ASCII digit replaced by its Persian digit; nothing else changes.
QString pdfFaDigits(const QString &text);

// The cell formatter of every report table: the value's text (empty when the value is null or
// invalid) through pdfFa. The column is accepted for callers that format per column.
QString pdfCell(int column, const QVariant &value);

// A new list of the same rows, each reversed (the input is left as it is).
QList<QStringList> pdfRtlRows(const QList<QStringList> &rows);

// Column widths keyed by reading-order index, re-keyed for a left-to-right table of `columnCount`.
QMap<int, double> pdfRtlWidths(const QMap<int, double> &widths, int columnCount);

} // namespace qc
