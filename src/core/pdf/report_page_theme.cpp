/*
 * Builds the page layout the reports share: A4 in points with 28 pt margins and a header with the
 * laboratory name beside the dated heading, above a rule. A centred footer gives the page number
 * and count. Both header and footer are lambdas that the document calls per page, with the names
 * captured by value.
 */
#include "core/pdf/report_page_theme.h"

#include "core/pdf/pdf_text.h"
#include "core/utils/jalali_utils.h"

namespace qc {

QString reportFooterText(const PdfPageContext &page)
{
    return QStringLiteral("صفحه ") + QString::number(page.page) + QStringLiteral(" از ") + QString::number(page.pageCount)
        + QStringLiteral(" — Orvanta");
}

PdfPageTheme reportPageTheme(const QString &labName, const QString &heading)
{
    PdfPageTheme theme;
    // A4 in points: 210 x 297 mm at 72 points per inch.
    theme.pageSize = QSizeF(595.28, 841.89);
    theme.margin = 28;
    theme.header = [labName, heading](const PdfPageContext &) {
        PdfBlocks blocks;
        // The date is read each time a header is built, so every page shows the date of rendering.
        const QString dated = heading + JalaliUtils::formatDate(JalaliUtils::nowMs());
        blocks.push_back(pdfRowEnds(pdfParagraph(pdfFa(labName), PdfTextStyle{14, true, Qt::black, PdfAlign::start}),
                                    pdfParagraph(pdfFa(dated), PdfTextStyle{9, false, QColor(0x61, 0x61, 0x61), PdfAlign::end})));
        blocks.push_back(pdfSpace(8));
        blocks.push_back(pdfRule(1, QColor(0x90, 0xCA, 0xF9)));
        blocks.push_back(pdfSpace(10));
        return blocks;
    };
    theme.footer = [](const PdfPageContext &page) {
        PdfBlocks blocks;
        blocks.push_back(pdfSpace(8));
        blocks.push_back(pdfParagraph(pdfFa(reportFooterText(page)),
                                      PdfTextStyle{8, false, QColor(0x9E, 0x9E, 0x9E), PdfAlign::centre}));
        return blocks;
    };
    return theme;
}

} // namespace qc
