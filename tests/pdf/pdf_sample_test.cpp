// Writes a sample document to the file named by ORVANTA_PDF_SAMPLE, for looking at it as pages.
#include "core/pdf/pdf_chart.h"
#include "core/pdf/pdf_table.h"
#include "core/pdf/pdf_text.h"
#include "core/pdf/report_page_theme.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(PdfSample, WritesTheSampleWhenAsked)
{
    // Unset or empty, the test is skipped, so ordinary runs write nothing.
    const QString path = qEnvironmentVariable("ORVANTA_PDF_SAMPLE");
    if (path.isEmpty())
        GTEST_SKIP() << "set ORVANTA_PDF_SAMPLE to a file name to write the sample";
    QString lab;
    // A laboratory name of at least 200 characters, long enough to show how the page header
    // handles it.
    while (lab.size() < 200)
        lab += QStringLiteral("آزمایشگاه تشخیص طبی مرکزی شماره 3 ");
    PdfDocument doc(reportPageTheme(lab, QStringLiteral("گزارش کنترل کیفیت — ")), PdfFonts::load());
    doc.add(pdfHeading(pdfFa(QStringLiteral("بخش بیوشیمی")), PdfTextStyle{17, true}));
    PdfBlocks inBox;
    inBox.push_back(pdfParagraph(pdfFa(QStringLiteral("سرم کنترل - سطح 1 | لات L-100 | تست ALT")), PdfTextStyle{12, true}));
    doc.add(pdfBox(std::move(inBox), PdfBoxStyle{QColor(0xE3, 0xF2, 0xFD), std::nullopt, 4, 6}));
    doc.add(pdfSpace(6));
    doc.add(pdfParagraph(pdfFa(QStringLiteral("در این بازه، تعداد 12 داده در محاسبات شرکت داده شده است. میانگین برابر 100.25 و انحراف معیار 2.10 (CV=2.09٪) محاسبه شد. تست\u200Cهای <b>ALT</b> و AST."))
                             , PdfTextStyle{10, false, Qt::black, PdfAlign::justify}));
    doc.add(pdfBullet(pdfFa(QStringLiteral("کالیبراسیون دستگاه را بررسی کنید و 2 نمونه‌ی تازه بسنجید."))));
    QList<PdfRefLine> lines;
    // Seven lines at mean plus k times SD with mean 100 and SD 2: 106, 104, 102, 100, 98, 96, 94,
    // each labelled like "+3SD 106.00".
    const double m = 100, s = 2;
    const char *names[] = {"+3SD ", "+2SD ", "+1SD ", "Mean ", "-1SD ", "-2SD ", "-3SD "};
    const double ks[] = {3, 2, 1, 0, -1, -2, -3};
    const QColor colors[] = {QColor(0xEF4444), QColor(0xF59E0B), QColor(0x16A34A), QColor(0x9333EA),
                             QColor(0x16A34A), QColor(0xF59E0B), QColor(0xEF4444)};
    for (int i = 0; i < 7; ++i)
        lines.append(PdfRefLine(m + ks[i] * s, colors[i], QString::fromLatin1(names[i]) + QString::number(m + ks[i] * s, 'f', 2),
                                i != 3, i == 3 ? 1.4 : 0.8));
    QList<QPointF> pts;
    for (int i = 1; i <= 30; ++i)
        pts.append(QPointF(i, 100 + 3 * std::sin(i * 0.7)));
    doc.add(pdfChart(PdfFonts::load().font(10), true, lines, {PdfSeries(pts, QColor(0x2563EB))}, 190, false));
    doc.add(pdfSpace(4));
    doc.add(pdfLegend({{QColor(0x16A34A), QStringLiteral("قابل قبول")}, {QColor(0xF59E0B), QStringLiteral("هشدار")}},
                      {{QColor(0x607D8B), QStringLiteral("تأییدنشده — خارج از محاسبات")}}));
    // A second chart whose series includes a negative value, -2.
    doc.add(pdfChart(PdfFonts::load().font(10), false, {},
                     {PdfSeries({{1, 4}, {2, 9}, {3, -2}, {4, 6}}, QColor(0x2563EB), true, true, false, 1.1,
                                {Qt::red, Qt::green}, PdfMarker::dot, true)}));
    PdfTableSpec t;
    t.rows.append({QStringLiteral("#"), QStringLiteral("تاریخ"), QStringLiteral("مقدار"), QStringLiteral("Z"),
                   QStringLiteral("نتیجه"), QStringLiteral("ثبت\u200Cکننده")});
    for (int i = 1; i <= 90; ++i)
        t.rows.append({QString::number(i), QStringLiteral("1403/01/%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                       QString::number(100 + i * 0.1, 'f', 2), QStringLiteral("-0.50"),
                       i % 7 ? QStringLiteral("قابل قبول") : QStringLiteral("مردود\nخارج از محاسبات"), QStringLiteral("علی رضایی")});
    t.rows = pdfRtlRows(t.rows);
    // Widths keyed by column before mirroring; over 6 columns, key i moves to 5 - i.
    t.widths = pdfRtlWidths({{0, 0.5}, {1, 1.2}, {2, 0.9}, {3, 0.7}, {4, 1.5}, {5, 1.3}}, 6);
    t.headerBackground = QColor(0xEE, 0xEE, 0xEE);
    t.body = PdfTextStyle{8.5, false, Qt::black, PdfAlign::centre};
    t.header = PdfTextStyle{9, true, Qt::black, PdfAlign::centre};
    doc.add(pdfTable(t));
    QFile out(path);
    // The test fails if the named file cannot be opened for writing.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(doc.toBytes());
}

} // namespace
} // namespace qc
