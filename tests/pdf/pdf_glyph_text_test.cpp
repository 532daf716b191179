// A report is searched and copied from: every glyph it draws must carry its text.
#include "core/pdf/pdf_table.h"
#include "core/pdf/pdf_text.h"
#include "core/pdf/report_page_theme.h"

#include "support/pdf_fixture.h"
#include "support/pdf_glyphs.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

// Every Persian letter alone and joined on both sides, and the words a laboratory searches for.
QString everyLetter()
{
    // Each letter is used alone, tripled before ب, after ب and between two ب, so both fonts draw
    // it in its isolated, initial, medial and final forms.
    const QString letters = QStringLiteral("ءآأؤإئابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهیةك");
    QStringList words;
    for (const QChar c : letters)
        words << QString(c) << QString(3, c) + QStringLiteral("ب") << QStringLiteral("ب") + QString(c)
              << QStringLiteral("ب") + QString(c) + QStringLiteral("ب");
    return words.join(QLatin1Char(' '));
}

// Searched for in the extracted text of page 0.
const QStringList kWords = {
    QStringLiteral("آزمایشگاه تشخیص طبی"), QStringLiteral("تاریخ"), QStringLiteral("میانگین"),
    QStringLiteral("تحلیل"), QStringLiteral("تأیید"), QStringLiteral("ثبت‌کننده"), QStringLiteral("مریم کاظمی"),
    QStringLiteral("داده‌های خام"), QStringLiteral("انحراف معیار"), QStringLiteral("نتایج کنترل"),
};

// The same content serves every test in this file, so only the fonts passed in vary.
QByteArray sampleDocument(const PdfFonts &fonts)
{
    PdfDocument doc(reportPageTheme(QStringLiteral("آزمایشگاه تشخیص طبی"), QStringLiteral("گزارش کنترل کیفیت — ")), fonts);
    doc.add(pdfHeading(pdfFa(QStringLiteral("بخش بیوشیمی")), PdfTextStyle{17, true}));
    // Each paragraph is set once in regular and once in bold, so both embedded fonts draw every
    // letter.
    for (const bool bold : {false, true}) {
        const PdfTextStyle style{10, bold, Qt::black, PdfAlign::justify};
        doc.add(pdfParagraph(pdfFa(everyLetter()), style));
        // Adds Latin letters, ASCII and Persian digits, guillemets, Persian punctuation, dashes
        // and percent signs.
        doc.add(pdfParagraph(pdfFa(kWords.join(QStringLiteral("، ")) + QStringLiteral(" عمدتاً «WBC» (CV=2.09٪) 12.50 ۱۲؛ ؟ - — %")), style));
    }
    PdfTableSpec table;
    table.rows = pdfRtlRows({{QStringLiteral("تاریخ"), QStringLiteral("مقدار"), QStringLiteral("ثبت‌کننده")},
                             {QStringLiteral("1403/05/12"), QStringLiteral("101.25"), QStringLiteral("مریم کاظمی")}});
    doc.add(pdfTable(table));
    return doc.toBytes();
}

TEST(PdfGlyphText, EveryGlyphOfTheReportFontsMapsToText)
{
    const QByteArray bytes = sampleDocument(PdfFonts::load());
    const QList<test::PdfFontGlyphs> fonts = test::pdfFontGlyphs(bytes);
    // Exactly two fonts are found in the written bytes, the regular and the bold.
    ASSERT_EQ(fonts.size(), 2);
    for (const test::PdfFontGlyphs &font : fonts) {
        SCOPED_TRACE(font.baseFont.toStdString());
        EXPECT_GT(font.glyphs.size(), 60u);
        // An empty list means every glyph drawn with this font maps back to text.
        EXPECT_EQ(test::glyphsWithoutText(font), QStringList());
    }
}

TEST(PdfGlyphText, TheCheckSeesTheGlyphsOfTheScreenFontThatHaveNoText)
{
    // The screens' font keeps its contextual alternates: glyphs without a character of their own.
    const QByteArray bytes
        = sampleDocument(PdfFonts::load(QStringLiteral(":/fonts/Vazirmatn-Regular.ttf"), QStringLiteral(":/fonts/Vazirmatn-Bold.ttf")));
    const QList<test::PdfFontGlyphs> fonts = test::pdfFontGlyphs(bytes);
    ASSERT_EQ(fonts.size(), 2);
    for (const test::PdfFontGlyphs &font : fonts) {
        SCOPED_TRACE(font.baseFont.toStdString());
        EXPECT_FALSE(test::glyphsWithoutText(font).isEmpty());
    }
}

TEST(PdfGlyphText, TheExtractedTextHoldsEveryWord)
{
    test::ReadBack pdf(sampleDocument(PdfFonts::load()));
    ASSERT_TRUE(pdf.ok());
    EXPECT_EQ(test::textsNotFound(pdf.text(0), kWords), QStringList()) << pdf.text(0).toStdString();
    // No tab character appears in the extracted text.
    EXPECT_FALSE(pdf.text(0).contains(QLatin1Char('\t')));
}

} // namespace
} // namespace qc
