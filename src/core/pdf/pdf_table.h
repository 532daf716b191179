// A table of text cells: columns placed left to right as given (callers mirror right-to-left
// tables with pdfRtlRows and pdfRtlWidths), breaking between rows with its header row repeated at
// the top of every continuation page.
#pragma once

#include "core/pdf/pdf_blocks.h"

#include <QMap>
#include <QStringList>

namespace qc {

struct PdfTableSpec {
    QList<QStringList> rows;  // the header row first, unless hasHeader is off
    bool hasHeader = true;
    // Flexible widths by placed column: they share what the other columns leave, in proportion.
    QMap<int, double> widths;
    PdfTextStyle body{10, false, Qt::black, PdfAlign::start};
    PdfTextStyle header{10, true, Qt::black, PdfAlign::centre};
    QColor headerBackground;  // invalid: none
    // Background of a body cell (row counted among the body rows, placed column); invalid: none.
    std::function<QColor(int row, int column)> cellBackground;
    // Formats every cell, header and body (by placed column); pdfCell when not set.
    std::function<QString(int column, const QString &value)> format;
};

std::unique_ptr<PdfBlock> pdfTable(PdfTableSpec spec);

} // namespace qc
