// The printable result of one validation tool: what its PDF report shows, and the headline and
// verdict its saved record keeps as summary. A tool builds one from its current inputs and
// nobody changes it afterwards.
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
    ReportPairs params;              // the inputs
    ReportPairs results;
    QList<ReportTable> tables;
    std::optional<QString> chartTitle;
    QList<PdfSeries> series;         // no chart when empty
    QList<PdfRefLine> refLines;
    bool indexX = false;             // the chart's x values are the point numbers 1, 2, 3 …
    QList<PdfLegendItem> legend;     // drawn with dots
    QStringList notes;
};

} // namespace qc
