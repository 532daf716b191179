// The page set-up both reports share: A4 portrait, 28 pt margins, the laboratory name and the
// report's heading with today's date at the top of every page, the page number and count at the foot.
#pragma once

#include "core/pdf/pdf_document.h"

namespace qc {

// `heading` ends in " — "; today's Jalali date follows it, taken each time a header is built.
PdfPageTheme reportPageTheme(const QString &labName, const QString &heading);

// The footer text of one page: "صفحه i از N — Orvanta" (not yet through pdfFa).
QString reportFooterText(const PdfPageContext &page);

} // namespace qc
