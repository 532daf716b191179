// The PDF report of one validation tool: what its body lists, in order, and the finished pages.
#include "core/pdf/pdf_text.h"
#include "core/utils/clock.h"
#include "core/utils/jalali_utils.h"
#include "features/validation/report/tool_report_pdf.h"
#include "features/validation/tools/repeatability_tab.h"
#include "support/pdf_fixture.h"
#include "support/pdf_glyphs.h"
#include "support/run_sync.h"

#include <gtest/gtest.h>

using namespace qc;
using Kind = ToolReportItem::Kind;

namespace {

// 20 March 2024 09:05 in Tehran (1 Farvardin 1403).
constexpr qint64 kNowruz0905 = 1710912900000;

class ToolReportPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Setting TZ only takes effect once tzset() makes the C library reread it. Without that
        // call, local-time conversions would keep the old zone and the Jalali dates checked below
        // would shift.
        qputenv("TZ", "Asia/Tehran");
        tzset();
        // With the clock frozen, a date line with no timestamp and every page header print 1
        // Farvardin 1403, 09:05. The expectations below depend on that.
        clock::setNowForTesting(kNowruz0905);
    }
    void TearDown() override
    {
        // Restores in reverse order: clear the fixed time, drop TZ, then tzset() again, so later
        // tests in the same process see the real zone and clock.
        clock::setNowForTesting(std::nullopt);
        qunsetenv("TZ");
        tzset();
    }
};

// Fills only the title and the headline. The headline is set so tests can check that it never
// reaches the printed body.
ToolReport titled(const QString &title = QStringLiteral("رگرسیون — مقایسه‌ی روش (X مرجع / Y آزمون)"))
{
    ToolReport r;
    r.title = title;
    r.headline = QStringLiteral("r=0.9997 • Slope=1.006");
    return r;
}

// Reduces a body to its kinds so that a whole sequence can be compared in one assertion.
QList<Kind> kinds(const QList<ToolReportItem> &items)
{
    QList<Kind> out;
    for (const ToolReportItem &i : items)
        out << i.kind;
    return out;
}

// Returns the first item of that kind, or nullptr. The pointer points into the list passed in, so
// callers keep that list in a named local while they use it.
const ToolReportItem *find(const QList<ToolReportItem> &items, Kind kind)
{
    for (const ToolReportItem &i : items)
        if (i.kind == kind)
            return &i;
    return nullptr;
}

// Every text of the body, cells included.
QStringList allTexts(const QList<ToolReportItem> &items)
{
    // Gathers both texts of each item plus every cell of its rows, in body order.
    QStringList out;
    for (const ToolReportItem &i : items) {
        out << i.text << i.endText;
        for (const QStringList &row : i.rows)
            out += row;
    }
    return out;
}

// Fills every optional block of a report. It has a rejected verdict with a sentence, one parameter
// with an empty value, a chart with series, reference line and legend, one filled table, one table
// with no rows, and two notes.
ToolReport everyBlock()
{
    ToolReport r = titled();
    r.accepted = false;
    r.verdict = QStringLiteral("شیب خارج از حد مجاز است");
    r.params = {{"TEa%", "8"}, {QStringLiteral("سطح تصمیم"), ""}};
    r.results = {{"Slope", "1.006"}, {"Intercept", "-0.50"}, {"r", "0.9997"}};
    r.chartTitle = QStringLiteral("نمودار پراکنش");
    r.series = {PdfSeries({{1, 1.2}, {2, 2.1}, {3, 2.9}, {4, 4.2}}, QColor(0x25, 0x63, 0xEB), false)};
    r.refLines = {PdfRefLine(2.5, QColor(0xEF, 0x44, 0x44), "TE")};
    r.legend = {{QColor(0x25, 0x63, 0xEB), QStringLiteral("نقاط")}};
    r.tables = {ReportTable{QStringLiteral("داده‌ها"), {"#", "X", "Y"}, {{"1", "1.0", "1.2"}, {"2", "2.0", "2.1"}}},
                ReportTable{QStringLiteral("جدول خالی"), {"a", "b"}, {}}};
    r.notes = {QStringLiteral("نقاط دور از خط بررسی شوند."), QStringLiteral("حداقل 20 نمونه لازم است.")};
    return r;
}

} // namespace

TEST_F(ToolReportPdfTest, TheVerdictBoxFollowsTheVerdict)
{
    // Each case pairs the optional pass or fail flag and optional sentence with the box's expected
    // text and colours. An empty text means no box is expected.
    struct Case {
        const char *what;
        std::optional<bool> accepted;
        std::optional<QString> sentence;
        std::optional<QString> text;
        QColor color, background;
    };
    const Case cases[] = {
        {"accepted, no sentence", true, std::nullopt, QString("نتیجه: قابل قبول"), QColor("#2E7D32"), QColor("#E8F5E9")},
        {"rejected, no sentence", false, std::nullopt, QString("نتیجه: خارج از حد مجاز"), QColor("#C62828"),
         QColor("#FFEBEE")},
        {"accepted with a sentence", true, QString("خطی در کل بازه"), QString("خطی در کل بازه"), QColor("#2E7D32"),
         QColor("#E8F5E9")},
        {"no verdict, a sentence", std::nullopt, QString("تعیین نشده"), QString("تعیین نشده"), QColor("#455A64"),
         QColor("#ECEFF1")},
        {"neither", std::nullopt, std::nullopt, std::nullopt, {}, {}},
    };
    for (const Case &c : cases) {
        ToolReport r = titled();
        r.accepted = c.accepted;
        r.verdict = c.sentence;
        // No author, no time and no record title, so only the verdict inputs vary between cases.
        const QList<ToolReportItem> items = ToolReportPdf::items(r, std::nullopt, std::nullopt, {});
        const ToolReportItem *box = find(items, Kind::verdict);
        // Compares presence with presence, so an unexpected box and a missing box both fail here.
        // Because it is an ASSERT, it also ends the whole loop.
        ASSERT_EQ(box != nullptr, c.text.has_value()) << c.what;
        if (!box)
            continue;
        // A given sentence replaces the default wording. The colours still follow the flag, and
        // grey is used when there is no flag.
        EXPECT_EQ(box->text, *c.text) << c.what;
        EXPECT_EQ(box->color, c.color) << c.what;
        EXPECT_EQ(box->background, c.background) << c.what;
    }
}

TEST_F(ToolReportPdfTest, ANotValidResultIsTheVerdictBoxWhateverItsFiguresGive)
{
    // Whatever the figures gave (a pass, a fail, none), the box reads not valid, in amber, with
    // the tool's reason; the sentence on the figures stands under it.
    for (const std::optional<bool> accepted : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        ToolReport r = titled();
        r.accepted = accepted;
        r.verdict = QStringLiteral("CV برابر 3.51% و در حد مجاز است");
        r.notValid = QStringLiteral("کمتر از 20 داده (10/20)");
        const QList<ToolReportItem> items = ToolReportPdf::items(r, std::nullopt, std::nullopt, {});
        // With no parameters, results or record title, the body is only the fixed frame plus the
        // verdict box, for any of the three flags.
        EXPECT_EQ(kinds(items), (QList<Kind>{Kind::title, Kind::dateLine, Kind::verdict, Kind::signatures}));
        const ToolReportItem *box = find(items, Kind::verdict);
        ASSERT_TRUE(box);
        // The text is a fixed prefix, an em dash and the tool's reason. The sentence about the
        // figures moves to the detail field instead of being dropped.
        EXPECT_EQ(box->text, QStringLiteral("نتیجه معتبر نیست — کمتر از 20 داده (10/20)"));
        EXPECT_EQ(box->detail, QStringLiteral("CV برابر 3.51% و در حد مجاز است"));
        EXPECT_EQ(box->color, QColor("#B45309"));
        EXPECT_EQ(box->background, QColor("#FFF8E1"));
    }

    // The repeatability run of the complaint: ten values within a CV limit of 5. Page one says
    // the result is not valid and nowhere that the precision is acceptable.
    const std::optional<ToolReport> tenValues =
        RepeatabilityTabState::reportFor(QStringLiteral("26 26 27 26 25 27 26 28 26 25"), QStringLiteral("5"));
    // reportFor yields nullopt when it cannot make a report, and the test cannot go on without
    // one.
    ASSERT_TRUE(tenValues);
    test::ReadBack pdf(ToolReportPdf::buildNow(*tenValues, std::nullopt, std::nullopt, QString(), QStringLiteral("Glucose")));
    ASSERT_TRUE(pdf.ok());
    EXPECT_EQ(test::textsNotFound(pdf.text(0), {QStringLiteral("نتیجه معتبر نیست"), QStringLiteral("کمتر از")}),
              QStringList()) << pdf.text(0).toStdString();
    // Checks every page, not just page one. Both sides go through searchable() so that the
    // extracted text and the wanted phrase compare in the same form.
    for (int page = 0; page < pdf.pageCount(); ++page)
        EXPECT_FALSE(test::searchable(pdf.text(page)).contains(test::searchable(QStringLiteral("دقت قابل قبول")))) << page;
}

// The unsaved banner depends only on differsFromSaved and sits right under the title, before the
// record title.
TEST_F(ToolReportPdfTest, APrintOfChangedInputsSaysUnderItsTitleThatItIsNotTheSavedRecord)
{
    ToolReport r = everyBlock();
    // An unchanged report gets no banner.
    EXPECT_EQ(find(ToolReportPdf::items(r, std::nullopt, std::nullopt, QStringLiteral("Glucose")), Kind::unsaved), nullptr);
    r.differsFromSaved = true;
    const QList<ToolReportItem> items = ToolReportPdf::items(r, std::nullopt, std::nullopt, QStringLiteral("Glucose"));
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0].kind, Kind::title);
    EXPECT_EQ(items[1].kind, Kind::unsaved);
    EXPECT_EQ(items[1].text, ToolReportPdf::unsavedText());
    EXPECT_EQ(items[2].kind, Kind::recordTitle);

    // The same flag must survive into the finished PDF. Page one is searched for a fragment of the
    // banner wording.
    test::ReadBack pdf(ToolReportPdf::buildNow(r, std::nullopt, std::nullopt, QString(), QStringLiteral("Glucose")));
    ASSERT_TRUE(pdf.ok());
    EXPECT_EQ(test::textsNotFound(pdf.text(0), {QStringLiteral("با سابقه‌ی ذخیره‌شده یکی نیست")}), QStringList());
}

TEST_F(ToolReportPdfTest, TheBodyKeepsItsOrderAndLeavesOutWhatIsEmpty)
{
    // The record title is padded with spaces on both sides, and item 1 must show it trimmed. The
    // author is given, but with no timestamp the date line uses the frozen clock.
    const QList<ToolReportItem> items =
        ToolReportPdf::items(everyBlock(), QString("مدیر سیستم"), std::nullopt, QString("  Glucose — AU480  "));
    EXPECT_EQ(kinds(items), (QList<Kind>{Kind::title, Kind::recordTitle, Kind::dateLine, Kind::verdict, Kind::section,
                                         Kind::pairs, Kind::section, Kind::pairs, Kind::section, Kind::chart,
                                         Kind::legend, Kind::tableTitle, Kind::table, Kind::section, Kind::bullet,
                                         Kind::bullet, Kind::signatures}));
    EXPECT_EQ(items[1].text, "عنوان: Glucose — AU480");
    EXPECT_EQ(items[4].text, "پارامترهای ورودی");
    // An empty parameter value prints as "-", so the tile is never blank.
    EXPECT_EQ(items[5].rows, (QList<QStringList>{{"TEa%", "8"}, {"سطح تصمیم", "-"}}));
    EXPECT_EQ(items[6].text, "نتایج");
    EXPECT_EQ(items[8].text, "نمودار پراکنش");
    EXPECT_EQ(items[11].text, "داده‌ها");
    EXPECT_EQ(items[12].rows.front(), (QStringList{"#", "X", "Y"}));
    EXPECT_EQ(items[13].text, "توضیحات");
    EXPECT_EQ(items[16].text, "امضای تهیه‌کننده: ....................");
    EXPECT_EQ(items[16].endText, "امضای مسئول فنی: ....................");
    // A table with no rows is dropped whole, and its title goes with it.
    EXPECT_FALSE(allTexts(items).contains("جدول خالی"));
    for (const QString &text : allTexts(items))
        EXPECT_FALSE(text.contains("Slope=1.006")) << "the headline is never printed: " << text.toStdString();

    // Only a title: the title, the date line and the signatures.
    ToolReport bare = titled();
    bare.chartTitle = QStringLiteral("بدون داده");
    EXPECT_EQ(kinds(ToolReportPdf::items(bare, std::nullopt, std::nullopt, "   ")),
              (QList<Kind>{Kind::title, Kind::dateLine, Kind::signatures}));
}

TEST_F(ToolReportPdfTest, TheDateLineNamesTheAuthorWhenThereIsOne)
{
    // One year of 365 days earlier. This line must print whatever JalaliUtils formats for it, with
    // Persian digits.
    const qint64 earlier = kNowruz0905 - 86400000LL * 365;
    EXPECT_EQ(ToolReportPdf::dateLine(QString("مدیر سیستم"), kNowruz0905),
              "تاریخ: ۱ فروردین ۱۴۰۳ - ۰۹:۰۵ — ثبت‌کننده: مدیر سیستم");
    // An author of only spaces counts as no author. A missing timestamp falls back to the frozen
    // clock.
    EXPECT_EQ(ToolReportPdf::dateLine(QString("  "), std::nullopt), "تاریخ: ۱ فروردین ۱۴۰۳ - ۰۹:۰۵");
    EXPECT_EQ(ToolReportPdf::dateLine(std::nullopt, earlier),
              "تاریخ: " + pdfFaDigits(JalaliUtils::formatDateTime(earlier)));
    // The page header's date stays in ASCII digits.
    EXPECT_EQ(pdfFa(ToolReportPdf::heading() + JalaliUtils::formatDate(kNowruz0905)),
              pdfFa("گزارش ابزارهای مقایسه‌ای — ") + "1403/01/01");
}

TEST_F(ToolReportPdfTest, ALongTableSpansPagesThatItsFootersCount)
{
    ToolReport r = everyBlock();
    ReportTable long_{QStringLiteral("نقاط"), {"#", "X", "Y", "Z"}, {}};
    // Each row holds the index, then i×1.5 to two decimals (i = 3 gives "4.50"), then two fixed
    // cells.
    for (int i = 1; i <= 150; ++i)
        long_.rows << QStringList{QString::number(i), QString::number(i * 1.5, 'f', 2), "1.00", "-0.50"};
    // prepend puts the long table first, so every other block is pushed past it onto later pages.
    r.tables.prepend(long_);

    // build() is asynchronous. runSync waits for its bytes.
    const QByteArray bytes = test::runSync(ToolReportPdf::build(r, QString("مدیر سیستم"), std::nullopt,
                                                                 QString("آزمایشگاه مهر"), QString("Glucose")));
    test::ReadBack pdf(bytes);
    ASSERT_TRUE(pdf.ok());
    const int pages = pdf.pageCount();
    ASSERT_GE(pages, 3);

    // document() lays out the same report without writing bytes. Recording its pages must give the
    // same page count as the parsed PDF.
    PdfDocument doc = ToolReportPdf::document(r, QString("مدیر سیستم"), std::nullopt, QString("آزمایشگاه مهر"),
                                              QString("Glucose"), ToolReportPdf::loadFonts());
    const test::RecordedPages recorded = test::recordPages(doc);
    ASSERT_EQ(int(recorded.pages.size()), pages);
    // The last footer states the total on both sides, for example "صفحه 3 از 3" for three pages.
    EXPECT_TRUE(recorded.pages.back()->wholeTexts().contains(pdfFa(QString("صفحه %1 از %1 — Orvanta").arg(pages))));
    const QString header = pdfFa(ToolReportPdf::heading() + "1403/01/01");
    for (int p = 0; p < pages; ++p) {
        EXPECT_TRUE(recorded.pages[p]->wholeTexts().contains(header)) << "page " << p + 1;
        // The extractor may reorder the date's parts; its digits stay ASCII.
        EXPECT_TRUE(pdf.text(p).contains("1403")) << "page " << p + 1;
        EXPECT_FALSE(pdf.text(p).contains("Slope=1.006")) << "page " << p + 1;
    }
    const QStringList texts = recorded.allTexts();
    EXPECT_TRUE(texts.contains(pdfFa("تاریخ: ۱ فروردین ۱۴۰۳ - ۰۹:۰۵ — ثبت‌کننده: مدیر سیستم")));
    // Either wording is accepted, since the sentence may stand in for the default text of a
    // rejected verdict.
    EXPECT_TRUE(texts.contains(pdfFa("نتیجه: خارج از حد مجاز")) || texts.contains(pdfFa("شیب خارج از حد مجاز است")));
    // The cell "150" appears exactly once, so no row is painted twice where the table breaks
    // across pages. The value 150 × 1.5 prints as "225.00", so it does not collide.
    EXPECT_EQ(texts.count("150"), 1);
}

// A failed font load throws PdfError. The next build still loads the fonts and yields a PDF, so
// the failure is not remembered.
TEST_F(ToolReportPdfTest, AnUnreadableFontFailsTheBuildAndTheNextBuildTriesAgain)
{
    // The real assets are embedded, so a read fails only for a missing file.
    EXPECT_THROW(PdfFonts::load(":/fonts/missing.ttf"), PdfError);
    const QByteArray bytes = ToolReportPdf::buildNow(titled(), std::nullopt, std::nullopt, QString("Lab"), QString());
    EXPECT_TRUE(bytes.startsWith("%PDF"));
}

namespace {

// A bias, total error and sigma report as a laboratory prints it, with `inputs` rows of inputs.
ToolReport biasReport(int inputs)
{
    // Every block is present except the chart, with three tables. Only the number of input rows
    // varies.
    ToolReport r = titled(QStringLiteral("سوگیری، خطای کل و سیگما"));
    r.accepted = true;
    r.verdict = QStringLiteral("خطای کل در حد مجاز است (Sigma=4.2)");
    r.params = {{QStringLiteral("آزمون"), QStringLiteral("گلوکز")}, {"TEa%", "10"}, {QStringLiteral("مقدار هدف"), "100"}};
    r.results = {{"Bias%", "2.10"}, {"CV%", "1.90"}, {"TE%", "5.24"}, {"Sigma", "4.16"}};
    ReportTable values{QStringLiteral("ورودی‌ها"), {"#", QStringLiteral("مقدار"), QStringLiteral("تاریخ")}, {}};
    for (int i = 1; i <= inputs; ++i)
        values.rows << QStringList{QString::number(i), QString::number(98 + i % 5 * 0.7, 'f', 2), QStringLiteral("1403/05/12")};
    ReportTable levels{QStringLiteral("ارزیابی در سطوح تصمیم"), {QStringLiteral("سطح"), "TE%", QStringLiteral("نتیجه")},
                       {{"126", "4.90", QStringLiteral("قبول")}, {"200", "5.40", QStringLiteral("قبول")}}};
    ReportTable precision{QStringLiteral("داده‌های دقت (تکرارهای یک سطح)"), {"#", "OD"},
                          {{"1", "0.512"}, {"2", "0.498"}, {"3", "0.505"}}};
    r.tables = {values, levels, precision};
    r.notes = {QStringLiteral("سیگمای بالای 4 یعنی قوانین ساده‌تر وستگارد کافی است."),
               QStringLiteral("مقادیر هدف از برگه‌ی سازنده خوانده شده‌اند.")};
    return r;
}

} // namespace

TEST_F(ToolReportPdfTest, NoPageEndsWithAHeading)
{
    // The single-row report only supplies the heading texts. Their pdfFa forms are compared with
    // the painted texts.
    const ToolReport sample = biasReport(1);
    QStringList headings = {pdfFa(QStringLiteral("پارامترهای ورودی")), pdfFa(QStringLiteral("نتایج")),
                            pdfFa(QStringLiteral("توضیحات"))};
    for (const ReportTable &t : sample.tables)
        headings << pdfFa(t.title);
    // Fonts are loaded once and shared by every document in the loop.
    const PdfFonts fonts = ToolReportPdf::loadFonts();
    // more input rows move every later heading through every place at the foot of a page
    for (int inputs = 1; inputs <= 70; ++inputs) {
        SCOPED_TRACE(inputs);
        PdfDocument doc = ToolReportPdf::document(biasReport(inputs), QStringLiteral("مریم کاظمی"), kNowruz0905,
                                                  QStringLiteral("آزمایشگاه تشخیص طبی"), {}, fonts);
        const test::RecordedPages recorded = test::recordPages(doc);
        // Stops before the last page, which ends with the signatures rather than a heading.
        for (std::size_t p = 0; p + 1 < recorded.pages.size(); ++p) {
            const QStringList texts = recorded.pages[p]->wholeTexts();
            ASSERT_GE(texts.size(), 2);
            // The last body text is the second-to-last painted text, because the footer is always
            // painted after the body.
            const QString lastOfBody = texts.at(texts.size() - 2);  // the footer is painted last
            EXPECT_FALSE(headings.contains(lastOfBody)) << "page " << p + 1 << " ends with " << lastOfBody.toStdString();
        }
    }
}

// The signature lines close the report on the page of what comes before them: after notes,
// after a table's rows and after the results, wherever the foot of the page falls.
TEST_F(ToolReportPdfTest, TheSignatureLinesNeverStandAloneOnAPage)
{
    const QString lab = QStringLiteral("آزمایشگاه تشخیص طبی");
    const QString preparer = pdfFa(QStringLiteral("امضای تهیه‌کننده: ...................."));
    const QString manager = pdfFa(QStringLiteral("امضای مسئول فنی: ...................."));
    // Each ending builds a report whose block right before the signatures differs: notes, a
    // table's rows, or the results pairs.
    const struct {
        const char *last;
        std::function<ToolReport(int)> report;
    } endings[] = {
        {"notes", [](int n) { return biasReport(n); }},
        {"a table", [](int n) {
             ToolReport r = biasReport(n);
             r.notes.clear();
             return r;
         }},
        {"the results", [](int n) {
             // A report with only results pairs, so the results block is the last one before the
             // signatures.
             ToolReport r = titled();
             for (int i = 1; i <= n; ++i)
                 r.results << qMakePair(QStringLiteral("Slope %1").arg(i), QStringLiteral("1.006"));
             return r;
         }},
    };
    const PdfFonts fonts = ToolReportPdf::loadFonts();
    for (const auto &ending : endings) {
        // more rows move the signature lines through every place at the foot of a page
        for (int rows = 1; rows <= 75; ++rows) {
            SCOPED_TRACE(std::string("after ") + ending.last + ", " + std::to_string(rows) + " rows");
            PdfDocument doc = ToolReportPdf::document(ending.report(rows), QStringLiteral("مریم کاظمی"), kNowruz0905,
                                                      lab, {}, fonts);
            const test::RecordedPages recorded = test::recordPages(doc);
            const test::RecordingCanvas &last = *recorded.pages.back();
            QStringList body = last.wholeTexts();
            // Both signature lines must be on the last page before anything else is judged.
            ASSERT_TRUE(body.contains(preparer) && body.contains(manager));
            // What the page holds besides its header, its footer and the signature lines.
            body.removeAll(pdfFa(lab));
            body.removeAll(pdfFa(ToolReportPdf::heading() + QStringLiteral("1403/01/01")));
            body.removeAll(preparer);
            body.removeAll(manager);
            // Drops the last painted text, the footer, after the known header and signature texts
            // are removed. Whatever remains is body content.
            body.removeLast();  // the footer
            EXPECT_FALSE(body.isEmpty()) << "page " << recorded.pages.size() << " holds only the signatures";
        }
    }
}

TEST_F(ToolReportPdfTest, EveryGlyphCarriesItsTextAndPageOneReadsBack)
{
    const QString lab = QStringLiteral("آزمایشگاه تشخیص طبی نور");
    const QByteArray bytes = ToolReportPdf::buildNow(biasReport(4), QStringLiteral("مریم کاظمی"), kNowruz0905, lab,
                                                     QStringLiteral("پایش فصلی"));
    // Expects exactly two entries from pdfFontGlyphs, and no glyph without text behind it.
    EXPECT_EQ(test::pdfFontGlyphs(bytes).size(), 2);
    EXPECT_EQ(test::glyphsWithoutText(bytes), QStringList());

    test::ReadBack pdf(bytes);
    ASSERT_TRUE(pdf.ok());
    // Page one must hold the laboratory name, title, headings, author label, author and the test
    // name typed as a parameter.
    EXPECT_EQ(test::textsNotFound(pdf.text(0), {lab, QStringLiteral("سوگیری، خطای کل و سیگما"), QStringLiteral("پارامترهای ورودی"),
                                                 QStringLiteral("نتایج"), QStringLiteral("ورودی‌ها"), QStringLiteral("ثبت‌کننده"),
                                                 QStringLiteral("مریم کاظمی"), QStringLiteral("گلوکز")}),
              QStringList());
}
