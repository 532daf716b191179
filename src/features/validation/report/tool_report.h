// The printable result of one validation tool: what its PDF report shows, and the headline and
// verdict its saved record keeps as summary. A tool builds one from its current inputs; only the
// print flow adds whether those inputs are the saved record's.
#pragma once

#include "core/pdf/pdf_chart.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace qc {

// (label, value) texts, in the order they print.
using ReportPairs = QList<QPair<QString, QString>>;

struct ReportTable {
    QString title;
    QStringList columns;     // header texts, in reading order
    QList<QStringList> rows; // each in column order
};

struct ToolReport {
    QString title;                   // the tool's name
    QString headline;                // one line for the records list; never printed
    std::optional<bool> accepted;    // the overall verdict, none for a tool or input without one
    std::optional<QString> verdict;  // the verdict sentence
    // Why the tool holds this result not valid (too few values, no line to judge), or none. Then
    // the result reads not valid wherever it is shown, listed and printed, in the verdict's own
    // place; `accepted` is still what the figures give, and is stored as such.
    std::optional<QString> notValid;
    ReportPairs params;              // the inputs
    ReportPairs results;
    QList<ReportTable> tables;
    std::optional<QString> chartTitle;
    QList<PdfSeries> series;         // no chart when empty
    QList<PdfRefLine> refLines;
    bool indexX = false;             // the chart's x values are the point numbers 1, 2, 3 …
    QList<PdfLegendItem> legend;     // drawn with dots
    QStringList notes;
    // Printed from inputs that differ from the saved record the tab shows: the report says so,
    // and carries the time and name of its printing, not the record's.
    bool differsFromSaved = false;
};

} // namespace qc
