/*
 * Builds combined QC reports from hand-made biochemistry series and hematology summaries, records
 * the texts painted on each page, and checks what each case prints: empty and excluded data,
 * Westgard rule listings, the names of the statistics, small figures, hematology sections, ticked
 * sections with nothing in them, building on a worker thread, and read-back of the written PDF. A
 * Series feeds itemOf, which runs BiochemService::buildQc on generated entries. record renders
 * through ReportService::document and test::recordPages. has, hasAsTyped and rowNumbers then
 * search the recorded texts with the direction marks stripped.
 */
#include "core/utils/text.h"
#include "features/reports/report_service.h"

#include "features/hematology/hema_forms.h"

#include "core/pdf/pdf_text.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/stats.h"
#include "support/pdf_fixture.h"
#include "support/pdf_glyphs.h"
#include "support/run_sync.h"

#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <set>

namespace qc {
namespace {

using nlohmann::ordered_json;

// One analyte's input: its results in order, the 0-based indices of results that count as not
// confirmed, corrective actions keyed by the same indices, and an optional lot profile.
struct Series {
    QList<double> values;
    std::set<int> excluded;        // indices of results not confirmed
    QMap<int, QString> actions;    // corrective action by index
    // Without a profile the report draws no chart and prints no target figures, as the cases below
    // check.
    std::optional<LotProfile> profile;
};

// A manual profile with only the mean and SD set; id 1 is fixed because each item here uses a
// single profile.
std::optional<LotProfile> profileOf(double mean, double sd)
{
    LotProfile p;
    p.id = 1;
    p.mean = mean;
    p.sd = sd;
    p.isManual = true;
    return p;
}

BiochemReportItem itemOf(const Series &s)
{
    std::vector<Entry> entries;
    for (int i = 0; i < s.values.size(); ++i) {
        Entry e;
        e.id = i + 1;
        e.value = s.values[i];
        // Results are one day apart from a fixed epoch-millisecond start, so result i is dated
        // start + i × 86 400 000 ms.
        e.enteredAt = 1'700'000'000'000 + qint64(i) * 86'400'000;
        // Excluded indices become rejected entries, which the report shows but leaves out of its
        // calculations.
        e.isRejected = s.excluded.count(i) > 0;
        // The padded recorder name makes the report's trimming visible: the printed cell must
        // match the name without its spaces.
        e.recordedBy = QStringLiteral("  مریم کاظمی ");
        // Only indices that have an action get one; the other entries keep Entry's default.
        if (s.actions.contains(i))
            e.correctiveAction = s.actions.value(i);
        entries.push_back(e);
    }
    Analyte analyte;
    analyte.id = 7;
    analyte.name = QStringLiteral("ALT");
    BiochemReportItem item;
    item.material.id = 3;
    item.material.name = QStringLiteral("سرم کنترل");
    item.material.level = QStringLiteral("1");
    item.lot.id = 5;
    item.lot.lotNumber = QStringLiteral("L-100");
    // buildQc turns the profile and the entries into the evaluated QC that the report reads.
    item.qc = BiochemService::buildQc(analyte, s.profile, entries);
    return item;
}

// Renders into a PdfDocument with a fixed laboratory name and records each page's painted texts,
// without writing any PDF bytes.
test::RecordedPages record(const QList<BiochemReportItem> &biochem, const QList<HemaReportItem> &hema = {},
                           ReportOptions options = {})
{
    ReportService service;
    PdfDocument doc = service.document(biochem, hema, QStringLiteral("آزمایشگاه مرکزی"), options);
    return test::recordPages(doc);
}

// The marks that set each part's direction are left out of the comparison.
bool has(const QStringList &texts, const QString &text)
{
    // The expected text goes through pdfFa just as the report's own strings do, so both sides
    // compare in their printed form.
    const QString wanted = withoutDirectionMarks(pdfFa(text));
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return withoutDirectionMarks(t) == wanted; });
}

// A text painted as given, marks aside: what the user typed is printed as typed.
bool hasAsTyped(const QStringList &texts, const QString &text)
{
    // Unlike has, there is no pdfFa here: user-typed text must appear exactly as typed, digits
    // included.
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return withoutDirectionMarks(t) == text; });
}

// The "#" column of the raw table: every text that is a bare whole number, in order.
QList<int> rowNumbers(const QStringList &texts)
{
    QList<int> out;
    // Only digits anchored at both ends match, so values like 100.00, dates or rule names never
    // count as row numbers.
    static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
    bool inRaw = false;
    for (const QString &t : texts) {
        // Numbers count only after the raw table's title text, so whole numbers painted in earlier
        // sections are ignored.
        if (t == pdfFa(QStringLiteral("داده‌های خام")))
            inRaw = true;
        else if (inRaw && whole.match(t).hasMatch())
            out.append(t.toInt());
    }
    return out;
}

TEST(ReportService, WhatEachCasePrints)
{
    {
        SCOPED_TRACE("no items");
        const auto pages = record({});
        // With nothing selected, the report is a single page.
        ASSERT_EQ(pages.pages.size(), 1u);
        const QStringList texts = pages.allTexts();
        EXPECT_TRUE(has(texts, QStringLiteral("داده‌ای برای گزارش انتخاب نشده است.")));
        EXPECT_TRUE(has(texts, QStringLiteral("صفحه 1 از 1 — Orvanta")));
        EXPECT_TRUE(has(texts, QStringLiteral("آزمایشگاه مرکزی")));
        EXPECT_TRUE(has(texts, QStringLiteral("گزارش کنترل کیفیت — ") + JalaliUtils::formatDate(JalaliUtils::nowMs())));
    }
    {
        SCOPED_TRACE("an analyte without results or profile");
        const auto pages = record({itemOf(Series{})});
        const QStringList texts = pages.allTexts();
        EXPECT_TRUE(has(texts, QStringLiteral("بخش بیوشیمی")));
        // The joined title is compared as typed, with U+2007 figure spaces on both sides of each
        // bar separator.
        EXPECT_TRUE(hasAsTyped(texts, QStringLiteral("سرم کنترل - سطح 1\u2007|\u2007لات L-100\u2007|\u2007تست ALT")));
        EXPECT_TRUE(has(texts, QStringLiteral("تعداد")));
        EXPECT_FALSE(has(texts, QStringLiteral("خارج از محاسبات")));
        // No result, no profile: the mean, SD, CV, minimum and maximum are not known, not 0.
        EXPECT_EQ(texts.count(QStringLiteral("0.00")), 0);
        EXPECT_EQ(texts.count(QStringLiteral("-")), 5);
        EXPECT_TRUE(has(texts, QStringLiteral("برای رسم نمودار، پروفایل آماری (میانگین و انحراف معیار) لازم است.")));
        EXPECT_TRUE(has(texts, QStringLiteral("هیچ نقض قانونی ثبت نشده — تحت کنترل.")));
        EXPECT_TRUE(has(texts, QStringLiteral("داده‌ای برای تحلیل وجود ندارد.")));
        EXPECT_TRUE(has(texts, QStringLiteral("داده‌های خام")));
        EXPECT_TRUE(has(texts, QStringLiteral("ثبت‌کننده")));  // the raw table keeps its header
        // With no entries, rowNumbers finds nothing after the raw table's title.
        EXPECT_TRUE(rowNumbers(texts).isEmpty());
        EXPECT_TRUE(pages.pages.front()->plain.isEmpty());  // no chart
    }
    {
        SCOPED_TRACE("every result excluded, with a profile");
        // Both results of {98, 103} are rejected (indices 0 and 1), with a profile of mean 100 and
        // SD 2.
        const auto pages = record({itemOf(Series{{98, 103}, {0, 1}, {}, profileOf(100, 2)})});
        const QStringList texts = pages.allTexts();
        EXPECT_TRUE(has(texts, QStringLiteral("خارج از محاسبات")));
        EXPECT_TRUE(has(texts, QStringLiteral("در این بازه داده‌ی تأییدشده‌ای برای محاسبه وجود ندارد. 2 داده‌ی تأییدنشده فقط در نمودار نمایش داده شده و در محاسبات منظور نشده است. ")));
        EXPECT_TRUE(has(texts, QStringLiteral("تأییدنشده — خارج از محاسبات")));  // the cross in the legend
        int polylines = 0;
        for (const auto &p : pages.pages)
            polylines += int(p->polylines.size());
        EXPECT_EQ(polylines, 0);  // crosses only, no included line
        // The profile alone is enough to label the target line on page one.
        EXPECT_TRUE(pages.pages.front()->plain.contains(QStringLiteral("Target 100.00")));
    }
    {
        SCOPED_TRACE("every result excluded, without a profile: no chart");
        const QStringList texts = record({itemOf(Series{{98, 103}, {0, 1}, {}, {}})}).allTexts();
        EXPECT_TRUE(has(texts, QStringLiteral("برای رسم نمودار، پروفایل آماری (میانگین و انحراف معیار) لازم است.")));
    }
    {
        SCOPED_TRACE("a rule hit at several points is listed once, from its first hit");
        // With mean 100 and SD 2, 107 and 108 sit at z 3.5 and 4, both beyond 3 SD, yet the 1:3s
        // rule is listed only once.
        const QStringList texts = record({itemOf(Series{{100, 107, 100, 108, 100}, {}, {}, profileOf(100, 2)})}).allTexts();
        EXPECT_EQ(texts.count(pdfFa(QStringLiteral("1:3s"))), 1);
        EXPECT_TRUE(has(texts, QStringLiteral("اقدامات اصلاحی پیشنهادی")));
    }
    {
        SCOPED_TRACE("a lone 1:2s: no suggested actions, the recorded ones still print");
        // 105 sits at z 2.5, a lone 1:2s warning; the action at index 1 is padded with spaces that
        // the report trims.
        const QStringList texts =
            record({itemOf(Series{{100, 105, 100}, {}, {{1, QStringLiteral(" تکرار آزمایش ")}}, profileOf(100, 2)})}).allTexts();
        EXPECT_TRUE(has(texts, QStringLiteral("1:2s")));
        EXPECT_FALSE(has(texts, QStringLiteral("اقدامات اصلاحی پیشنهادی")));
        EXPECT_TRUE(has(texts, QStringLiteral("اقدامات اصلاحی ثبت‌شده")));
        EXPECT_TRUE(has(texts, QStringLiteral("تکرار آزمایش")));  // trimmed
        EXPECT_TRUE(has(texts, QStringLiteral("مریم کاظمی")));
    }
    {
        SCOPED_TRACE("only valid data leaves gaps in #");
        ReportOptions options;
        options.onlyValid = true;
        // Indices 1 and 2 are excluded. With onlyValid set, the # column skips them and the kept
        // rows keep their own numbers, 1 and 4, rather than being renumbered.
        const QStringList texts = record({itemOf(Series{{100, 101, 102, 99}, {1, 2}, {}, profileOf(100, 2)})}, {}, options).allTexts();
        EXPECT_EQ(rowNumbers(texts), (QList<int>{1, 4}));
        options.onlyValid = false;
        const QStringList all = record({itemOf(Series{{100, 101, 102, 99}, {1, 2}, {}, profileOf(100, 2)})}, {}, options).allTexts();
        EXPECT_EQ(rowNumbers(all), (QList<int>{1, 2, 3, 4}));
        // Without onlyValid, the excluded rows carry a two-line verdict: the accept word, then the
        // same exclusion mark that the every-excluded case checks.
        EXPECT_TRUE(has(all, QStringLiteral("قابل قبول\nخارج از محاسبات")));
    }
    {
        SCOPED_TRACE("options off leave their parts out");
        // All seven options are false. Aggregate initialisation follows ReportOptions' field
        // order, and the item's title must still print.
        ReportOptions none{false, false, false, false, false, false, false};
        const QStringList texts = record({itemOf(Series{{100, 107}, {}, {}, profileOf(100, 2)})}, {}, none).allTexts();
        for (const char *title : {"خلاصه آماری", "قوانین وستگارد", "تحلیل", "داده‌های خام", "اقدامات اصلاحی پیشنهادی"})
            EXPECT_FALSE(has(texts, QString::fromUtf8(title))) << title;
        EXPECT_TRUE(hasAsTyped(texts, QStringLiteral("سرم کنترل - سطح 1\u2007|\u2007لات L-100\u2007|\u2007تست ALT")));
    }
}

TEST(ReportService, VerdictsAndAnalysisTexts)
{
    WestgardResult accept;
    WestgardResult warn{QcVerdict::warning, {Westgard::h1_2s()}};
    WestgardResult reject{QcVerdict::reject, {Westgard::h1_2s(), Westgard::h2_2s(Westgard::above)}};
    WestgardResult both{QcVerdict::reject, {Westgard::h1_3s(), Westgard::hR_4s()}};
    // pdfVerdict puts the verdict word on its first line and the rule names on the next, joined by
    // the Arabic comma. A reject drops its 1:2s hit, so reject shows only 2:2s.
    EXPECT_EQ(ReportService::pdfVerdict(accept), QStringLiteral("قابل قبول"));
    EXPECT_EQ(ReportService::pdfVerdict(warn), QStringLiteral("هشدار\n1:2s"));
    EXPECT_EQ(ReportService::pdfVerdict(reject), QStringLiteral("مردود\n2:2s"));
    EXPECT_EQ(ReportService::pdfVerdict(both), QStringLiteral("مردود\n1:3s، R:4s"));

    // {9, 10, 11} gives mean 10, sample SD 1 and CV 10%; with no profile, the sentence has no
    // target part.
    EXPECT_EQ(ReportService::analysisText(itemOf(Series{{9, 10, 11}}).qc),
              QStringLiteral("در این بازه، تعداد 3 داده در محاسبات شرکت داده شده است. میانگین داده‌ها برابر 10.00 و انحراف معیار داده‌ها 1.00 "
                             "(CV=10.00٪) محاسبه شد. نتایج کنترل عمدتاً در محدوده قابل قبول قرار داشته‌اند و نقض قابل توجهی "
                             "از قوانین وستگارد مشاهده نشد. وضعیت: تحت کنترل."));
    // The sentence says what was calculated from the three results, not the profile's 100 / 2.
    EXPECT_EQ(ReportService::analysisText(itemOf(Series{{100, 105, 107}, {}, {}, profileOf(100, 2)}).qc),
              QStringLiteral("در این بازه، تعداد 3 داده در محاسبات شرکت داده شده است. میانگین داده‌ها برابر 104.00 و انحراف معیار داده‌ها 3.61 "
                             "(CV=3.47٪) محاسبه شد. میانگین هدف 100.00 و انحراف معیار هدف 2.00 است. در 1 نوبت هشدار و 1 نوبت رد ثبت شده است که می‌تواند نشان‌دهنده‌ی "
                             "خطای تصادفی یا سیستماتیک باشد و نیازمند بازبینی است."));
    // With both results excluded, the sentence gives the 2 unconfirmed results instead of
    // statistics, and it ends with a trailing space.
    EXPECT_EQ(ReportService::analysisText(itemOf(Series{{9, 10}, {0, 1}}).qc),
              QStringLiteral("در این بازه داده‌ی تأییدشده‌ای برای محاسبه وجود ندارد. 2 داده‌ی تأییدنشده فقط در نمودار "
                             "نمایش داده شده و در محاسبات منظور نشده است. "));
}

// A result's rules in the corrective and raw tables read from the right under its verdict, each
// rule whole, as the parts of a joined line do.
TEST(ReportService, TheRulesOfAVerdictReadFromTheRight)
{
    // Against 100 / 2, 107 is +3.5 SD and 93 is -3.5 SD. Their 14-unit range is 7 SD, so the last
    // result hits both 1:3s and R:4s.
    const QStringList texts =
        record({itemOf(Series{{100, 107, 93}, {}, {{2, QStringLiteral("تکرار")}}, profileOf(100, 2)})}).allTexts();
    // printsInOrder measures the cell's layout with this 8.5-point font.
    const QFont font = PdfFonts::load().font(8.5);
    int cells = 0;
    for (const QString &t : texts) {
        // Only the two-line texts that hold R:4s are verdict cells; other listings of the rule sit
        // on a single line.
        if (!t.contains(QStringLiteral("R:4s")) || !t.contains(QLatin1Char('\n')))
            continue;
        ++cells;
        EXPECT_EQ(withoutDirectionMarks(t), QStringLiteral("مردود\n1:3s، R:4s"));
        EXPECT_TRUE(test::printsInOrder(t, 1, {QStringLiteral("1:3s"), QStringLiteral("R:4s")}, true, font));
    }
    EXPECT_EQ(cells, 2);  // the corrective table and the raw table
}

// Forty results whose own figures differ from the profile's 95 / 3. The statistics table names the
// profile's mean and SD as the target's and the results' own mean, SD and CV as the data's, with
// the names of the page's tiles; the sentence gives the same figures under the same names, and its
// CV is the one its SD and mean make.
TEST(ReportService, TheTargetsAndTheDatasFiguresAreNamedAlikeInTableAndSentence)
{
    Series s;
    for (int i = 0; i < 40; ++i)
        s.values << 95.0 + ((i * 7) % 11 - 5) * 1.1 + (i % 3) * 0.4;
    // Stats::compute gives the expected figures, formatted to two decimals.
    const StatResult data = Stats::compute(s.values);
    const QString mean = QString::number(data.mean, 'f', 2), sd = QString::number(data.sd, 'f', 2),
                  cv = QString::number(data.cv, 'f', 2);
    ASSERT_NE(mean, QStringLiteral("95.00"));
    ASSERT_NE(sd, QStringLiteral("3.00"));
    const QString dataMean = QStringLiteral("میانگین داده‌ها"), dataSd = QStringLiteral("SD داده‌ها"),
                  dataCv = QStringLiteral("CV% داده‌ها");

    struct Case {
        const char *name;
        std::optional<LotProfile> profile;
        QStringList header;  // the figures' columns in reading order, after the count
        QStringList values;
        QString targetSentence;
    } cases[] = {
        {"with a profile", profileOf(95, 3),
         {QStringLiteral("میانگین هدف"), QStringLiteral("SD هدف"), dataMean, dataSd, dataCv},
         {QStringLiteral("95.00"), QStringLiteral("3.00"), mean, sd, cv},
         QStringLiteral("میانگین هدف 95.00 و انحراف معیار هدف 3.00 است.")},
        {"without a profile", std::nullopt, {dataMean, dataSd, dataCv}, {mean, sd, cv}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s.profile = c.profile;
        const BiochemReportItem item = itemOf(s);
        // Positional initialisation: only the first and fifth ReportOptions fields are on.
        ReportOptions statsOnly{true, false, false, false, true, false, false};
        const QStringList texts = record({item}, {}, statsOnly).allTexts();
        // Painted from the left edge, the mirrored row holds its columns last to first.
        const qsizetype first = texts.indexOf(pdfFa(c.header[0]));
        // This guarantees that first - k stays a valid index for every header name after the
        // first.
        ASSERT_GE(first, c.header.size() - 1);
        for (qsizetype k = 1; k < c.header.size(); ++k)
            EXPECT_EQ(texts.value(first - k), pdfFa(c.header[k])) << k;
        // Values are searched from the header's position onward, so an equal number painted
        // earlier does not match.
        const qsizetype firstValue = texts.indexOf(c.values[0], first);
        ASSERT_GE(firstValue, c.values.size() - 1);
        for (qsizetype k = 1; k < c.values.size(); ++k)
            EXPECT_EQ(texts.value(firstValue - k), c.values[k]) << k;
        // has compares whole texts, so this fails only on a bare label, not on one that names the
        // target or the data.
        EXPECT_FALSE(has(texts, QStringLiteral("میانگین"))) << "a mean that does not say whose it is";
        EXPECT_FALSE(has(texts, QStringLiteral("SD")));

        const QString sentence = ReportService::analysisText(item.qc);
        EXPECT_TRUE(sentence.contains(dataMean + QStringLiteral(" برابر ") + mean + QStringLiteral(" و انحراف معیار داده‌ها ")
                                      + sd + QStringLiteral(" (CV=") + cv + QStringLiteral("٪) محاسبه شد.")))
            << sentence.toStdString();
        // Target wording appears in the sentence exactly when there is a profile.
        EXPECT_EQ(sentence.contains(QStringLiteral("هدف")), !c.targetSentence.isEmpty());
        if (!c.targetSentence.isEmpty()) {
            EXPECT_TRUE(sentence.contains(c.targetSentence)) << sentence.toStdString();
        }
        // The CV is checked against SD / mean × 100, computed from the rounded strings, within
        // 0.01.
        EXPECT_NEAR(sd.toDouble() / mean.toDouble() * 100.0, cv.toDouble(), 0.01);
    }
}

// Troponin-sized results: the table, the sentence, the raw data and the chart's labels keep two
// significant digits instead of printing 0.00; one result has no SD or CV ("-", not 0.00).
TEST(ReportService, SmallFiguresKeepTheirDigitsAndOneResultHasNoSpread)
{
    {
        SCOPED_TRACE("troponin");
        // Results near 0.004 would print 0.00 with two decimals. Mean 0.0042 and sample SD 0.00020
        // (deviations 0, +0.0002, -0.0002) give a CV of 0.0002 / 0.0042 = 4.76%.
        Series s{{0.0042, 0.0044, 0.0040}, {}, {}, profileOf(0.0041, 0.0003)};
        const BiochemReportItem item = itemOf(s);
        const auto pages = record({item});
        const QStringList texts = pages.allTexts();
        EXPECT_FALSE(has(texts, QStringLiteral("0.00")));
        // Two significant digits everywhere: the profile's 0.0041 / 0.00030, the data's SD of
        // 0.00020, and each result as entered.
        for (const char *figure : {"0.0041", "0.00030", "0.0042", "0.00020", "0.0044", "0.0040"})
            EXPECT_TRUE(has(texts, QString::fromLatin1(figure))) << figure;
        const QString sentence = ReportService::analysisText(item.qc);
        EXPECT_TRUE(sentence.contains(QStringLiteral("برابر 0.0042 و انحراف معیار داده‌ها 0.00020 (CV=4.76٪)")))
            << sentence.toStdString();
        EXPECT_TRUE(sentence.contains(QStringLiteral("میانگین هدف 0.0041 و انحراف معیار هدف 0.00030 است.")));
        const QStringList &chart = pages.pages.front()->plain;
        EXPECT_TRUE(chart.contains(QStringLiteral("Target 0.0041"))) << chart.join(QLatin1Char('|')).toStdString();
        // +3SD is 0.0041 + 3 × 0.0003 = 0.0050, printed with the same two significant digits.
        EXPECT_TRUE(chart.contains(QStringLiteral("+3SD 0.0050")));
    }
    {
        SCOPED_TRACE("one result");
        // With a single result the SD and CV have no value, so both print a dash while the mean
        // prints 5.00.
        Series s{{5.0}, {}, {}, {}};
        const BiochemReportItem item = itemOf(s);
        ReportOptions statsOnly{true, false, false, false, true, false, false};
        const QStringList texts = record({item}, {}, statsOnly).allTexts();
        EXPECT_TRUE(has(texts, QStringLiteral("5.00")));
        EXPECT_EQ(texts.count(QStringLiteral("-")), 2);  // the SD and the CV
        EXPECT_FALSE(has(texts, QStringLiteral("0.00")));
        const QString sentence = ReportService::analysisText(item.qc);
        EXPECT_TRUE(sentence.contains(QStringLiteral("انحراف معیار داده‌ها - (CV=-)"))) << sentence.toStdString();
    }
}

TEST(ReportService, HematologySections)
{
    // Builds one hematology item, with no biochemistry, dated at the fixed timestamp, and returns
    // its painted texts.
    const auto hemaTexts = [](const QString &type, const ordered_json &summary) {
        HemaReportItem item{type, QStringLiteral("برگه"), 1'700'000'000'000, summary};
        return record({}, {item}).allTexts();
    };
    // Four rows: n 1 and a non-numeric n both print no data, n 5 is below the 20 needed for a
    // verdict, and n 20 with pass false rejects. PLT's text values must not throw.
    ordered_json replicate = ordered_json::parse(R"({
        "WBC": {"n": 1, "mean": 5.0, "sd": 0, "cv": 0, "pass": true},
        "RBC": {"n": 5, "mean": 4.5, "sd": 0.1, "cv": 2.2222, "pass": true},
        "HGB": {"n": 20, "mean": 13.0, "sd": 0.2, "cv": 1.5, "pass": false},
        "PLT": {"n": "many", "mean": "x"}
    })");
    QStringList texts = hemaTexts(QStringLiteral("replicate"), replicate);
    EXPECT_TRUE(has(texts, QStringLiteral("بخش هماتولوژی")));
    EXPECT_TRUE(has(texts, QStringLiteral("برگه | تاریخ ") + JalaliUtils::formatDate(1'700'000'000'000)));
    EXPECT_EQ(texts.count(pdfFa(QStringLiteral("بدون داده"))), 2);  // n 1, and an n that is not a number
    // Five values are no valid result, whatever their stored pass says.
    EXPECT_TRUE(has(texts, QStringLiteral("نتیجه معتبر نیست — کمتر از 20 داده (5/20)")));
    EXPECT_FALSE(has(texts, QStringLiteral("قبول")));
    EXPECT_TRUE(has(texts, QStringLiteral("مردود")));
    // RBC's CV of 2.2222 prints with two decimals.
    EXPECT_TRUE(has(texts, QStringLiteral("2.22")));
    EXPECT_TRUE(has(texts, QStringLiteral("-")));
    EXPECT_TRUE(has(texts, QStringLiteral("تحلیل")));
    // the rows in the summary's own order
    EXPECT_LT(texts.indexOf(QStringLiteral("WBC")), texts.indexOf(QStringLiteral("RBC")));
    EXPECT_LT(texts.indexOf(QStringLiteral("RBC")), texts.indexOf(QStringLiteral("HGB")));

    // A duplicate summary without pass reads as rejected; the tbritin5 summary with pass true
    // prints its pass word, and its missing tn prints as a dash.
    texts = hemaTexts(QStringLiteral("duplicate"), ordered_json::parse(R"({"WBC": {"sd": 0.1, "twoSd": 0.2}})"));
    EXPECT_TRUE(has(texts, QStringLiteral("مردود")));  // "pass" absent
    texts = hemaTexts(QStringLiteral("tbritin5"), ordered_json::parse(R"({"WBC": {"meanD": 0.5, "sd": 0.1, "pass": true}})"));
    EXPECT_TRUE(has(texts, QStringLiteral("تأیید")));
    EXPECT_TRUE(has(texts, QStringLiteral("-")));  // tn missing
    // An empty summary object prints the no-data sentence rather than an empty table.
    texts = hemaTexts(QStringLiteral("duplicate"), ordered_json::object());
    EXPECT_TRUE(has(texts, QStringLiteral("داده‌ای ثبت نشده است.")));

    // A row that is a number rather than an object makes the whole build fail with PdfError.
    HemaReportItem broken{QStringLiteral("replicate"), QStringLiteral("x"), std::nullopt,
                          ordered_json::parse(R"({"WBC": 3})")};
    ReportService service;
    EXPECT_THROW(test::runSync(service.buildCombinedReport({}, {broken}, QStringLiteral("lab"), {})), PdfError);
}

// Sheets saved as the worksheet tabs save them, with data for WBC and (for the replicate) a single
// RBC value: the parameters without data print "-" and "بدون داده", never their stored zeros
// beside a passing verdict.
TEST(ReportService, AHematologyParameterWithoutDataReadsADash)
{
    // Only index 0 (WBC) gets data below; every other entry stays empty, so those rows are the
    // ones without data.
    CbcTexts first, second, limits;
    for (QString &t : limits)
        t = QStringLiteral("3");
    struct Case {
        QString type;
        HemaReportItem item;
        QString passWord;
        // The number of figure cells that a row without data fills with "-", which differs by
        // sheet type.
        int dashesPerEmptyRow;
    };
    const TBrittinConfig five = TBrittinConfig::fiveSamples();
    first[0] = QStringLiteral("5.0 6.0 7.0 8.0 9.0");
    second[0] = QStringLiteral("5.1 6.0 7.1 7.9 9.0");
    std::vector<Case> cases;
    cases.push_back({QStringLiteral("tbritin5"),
                     HemaReportItem{QStringLiteral("tbritin5"), QStringLiteral("T-Brittin 5"), std::nullopt,
                                    HemaForms::tBrittinSummary(five, first, second),
                                    HemaForms::tBrittinPayload(five, first, second)},
                     QStringLiteral("تأیید"), 3});
    cases.push_back({QStringLiteral("duplicate"),
                     HemaReportItem{QStringLiteral("duplicate"), QStringLiteral("Duplicate CBC"), std::nullopt,
                                    HemaForms::duplicateSummary(first, second), HemaForms::duplicatePayload(first, second)},
                     QStringLiteral("قبول"), 2});
    CbcTexts values;
    values[0] = QStringLiteral("5.0 5.1 4.9 5.0 5.05");
    values[1] = QStringLiteral("4.5");
    CbcReals cvLimits{};
    cvLimits.fill(3.0);
    cases.push_back({QStringLiteral("replicate"),
                     HemaReportItem{QStringLiteral("replicate"), QStringLiteral("Replicate CBC"), std::nullopt,
                                    HemaForms::replicateSummary(values, cvLimits), HemaForms::replicatePayload(values, limits)},
                     QStringLiteral("نتیجه معتبر نیست — کمتر از 20 داده (5/20)"), 3});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const QStringList texts = record({}, {c.item}).allTexts();
        // Seven parameters print no data in each case; for the replicate, one of them is RBC with
        // its single value.
        EXPECT_EQ(texts.count(pdfFa(QStringLiteral("بدون داده"))), 7);
        EXPECT_EQ(texts.count(pdfFa(c.passWord)), 1);  // WBC alone is judged
        // Each empty row contributes dashesPerEmptyRow dashes, and nothing else in these reports
        // prints a bare dash.
        EXPECT_EQ(texts.count(QStringLiteral("-")), 7 * c.dashesPerEmptyRow);
        EXPECT_EQ(texts.count(QStringLiteral("0.00")), 0);
    }
}

// A ticked section with nothing to print says so instead of leaving itself out.
TEST(ReportService, ATickedSectionWithNothingToPrintSaysSo)
{
    const QString noSheet = QStringLiteral("هیچ کاربرگ هماتولوژی ذخیره‌شده‌ای یافت نشد.");
    HemaReportItem missing;
    missing.testType = QStringLiteral("replicate");
    missing.title = QStringLiteral("Replicate");
    // stored false marks a ticked type that has no saved worksheet.
    missing.stored = false;
    ReportOptions ticked;
    ticked.biochemTicked = true;
    ticked.hemaTicked = true;
    {
        SCOPED_TRACE("a ticked type without a stored worksheet, beside a lot");
        const QStringList texts = record({itemOf(Series{{100, 101}, {}, {}, profileOf(100, 2)})}, {missing}, ticked).allTexts();
        EXPECT_TRUE(has(texts, QStringLiteral("بخش هماتولوژی")));
        EXPECT_TRUE(has(texts, QStringLiteral("Replicate")));
        EXPECT_TRUE(has(texts, noSheet));
    }
    {
        SCOPED_TRACE("a ticked biochemistry section without a lot, beside a worksheet");
        const QStringList texts = record({}, {missing}, ticked).allTexts();
        EXPECT_TRUE(has(texts, QStringLiteral("بخش بیوشیمی")));
        EXPECT_TRUE(has(texts, QStringLiteral("سرم کنترل و لاتی برای بخش بیوشیمی انتخاب نشده است.")));
        // The biochemistry section comes before hematology even when it holds only its placeholder
        // sentence.
        EXPECT_LT(texts.indexOf(pdfFa(QStringLiteral("بخش بیوشیمی"))), texts.indexOf(pdfFa(QStringLiteral("بخش هماتولوژی"))));
    }
    {
        SCOPED_TRACE("nothing chosen at all keeps the one sentence");
        ReportOptions biochemOnly;
        biochemOnly.biochemTicked = true;
        const QStringList texts = record({}, {}, biochemOnly).allTexts();
        EXPECT_TRUE(has(texts, QStringLiteral("داده‌ای برای گزارش انتخاب نشده است.")));
        // With no items at all, the tick alone does not open an empty section.
        EXPECT_FALSE(has(texts, QStringLiteral("بخش بیوشیمی")));
    }
    {
        SCOPED_TRACE("no corrective action to suggest or show, and no raw row to list");
        ReportOptions options;
        options.onlyValid = true;
        // Both results are excluded and onlyValid is set, so no suggested or recorded actions and
        // no raw rows remain, and each of those parts prints its own sentence instead.
        const QStringList texts = record({itemOf(Series{{100, 101}, {0, 1}, {}, profileOf(100, 2)})}, {}, options).allTexts();
        EXPECT_TRUE(has(texts, QStringLiteral("اقدامات اصلاحی")));
        EXPECT_TRUE(has(texts, QStringLiteral("اقدام اصلاحی پیشنهادی یا ثبت‌شده‌ای وجود ندارد.")));
        EXPECT_TRUE(has(texts, QStringLiteral("داده‌ای برای نمایش وجود ندارد.")));
        options.onlyValid = false;
        // Without onlyValid, the excluded rows are listed in the raw table, so its empty-table
        // sentence is gone.
        EXPECT_FALSE(has(record({itemOf(Series{{100, 101}, {0, 1}, {}, profileOf(100, 2)})}, {}, options).allTexts(),
                         QStringLiteral("داده‌ای برای نمایش وجود ندارد.")));
    }
}

TEST(ReportService, BuildsOnAWorkerAndFailsWholeWithoutAFont)
{
    ReportService service;
    // Even an empty report builds a PDF; runSync waits for the worker's result.
    const QByteArray bytes = test::runSync(service.buildCombinedReport({}, {}, QStringLiteral("lab"), {}));
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // lastBuildThread records where the build ran, and it must not be the test's own thread.
    ASSERT_NE(service.lastBuildThread(), nullptr);
    EXPECT_NE(service.lastBuildThread(), QThread::currentThread());

    // The bold font path does not exist; the expected message names that path without its leading
    // ":/".
    ReportService missing(QString::fromLatin1(PdfFonts::kRegularAsset), QStringLiteral(":/fonts/Nope-Bold.ttf"));
    try {
        test::runSync(missing.buildCombinedReport({itemOf(Series{{1, 2}})}, {}, QStringLiteral("lab"), {}));
        // Reaching this line means the build succeeded without the font, so the test fails.
        FAIL() << "no error";
    } catch (const PdfError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("فایل قلم گزارش خوانده نشد: fonts/Nope-Bold.ttf"));
    }
}

TEST(ReportService, ReadBackOfALongLotAndItsChart)
{
    Series s;
    s.profile = profileOf(100, 2);
    s.values = {98, 101, 104.5};
    // 117 more results cycle through 99, 99.5, 100, 100.5 and 101, making 120 rows in all, enough
    // to run onto at least three pages.
    for (int i = 3; i < 120; ++i)
        s.values.append(100 + (i % 5 - 2) * 0.5);
    ReportService service;
    const QByteArray bytes = test::runSync(service.buildCombinedReport({itemOf(s)}, {}, QStringLiteral("lab"), {}));
    test::ReadBack pdf(bytes);
    ASSERT_TRUE(pdf.ok());
    ASSERT_GE(pdf.pageCount(), 3);
    QList<int> numbers;
    static const QRegularExpression row(QStringLiteral("(?<![0-9./:-])([0-9]+)(?![0-9./:])"));
    const QString first = pdf.text(0);
    // +3SD is 100 + 3 × 2 = 106.
    EXPECT_TRUE(first.contains(QStringLiteral("+3SD 106.00")));
    EXPECT_TRUE(first.contains(QStringLiteral("Target 100.00")));
    const qsizetype mean = first.indexOf(QStringLiteral("Target 100.00"));
    // The box is looked up by the label's character index, spanning the 13 characters of "Target
    // 100.00".
    const QRectF meanBox = pdf.box(0, int(mean), 13);
    EXPECT_GT(meanBox.left(), 595.28 - 28 - 62 - 1);  // right of the plot

    const test::RecordedPages recorded = [&] {
        PdfDocument doc = service.document({itemOf(s)}, {}, QStringLiteral("lab"), {});
        return test::recordPages(doc);
    }();
    // The recorded pages and the written file must have the same number of pages, so the recorded
    // texts describe the same pages as the PDF.
    EXPECT_EQ(int(recorded.pages.size()), pdf.pageCount());
    // The last page's footer gives its own number equal to the page count.
    EXPECT_TRUE(recorded.pages.back()->wholeTexts().contains(
        pdfFa(QStringLiteral("صفحه %1 از %1 — Orvanta").arg(pdf.pageCount()))));
    // the raw table's header row on every page after the first, numbers 1 to 120 once each
    for (std::size_t p = 1; p < recorded.pages.size(); ++p) {
        const QStringList texts = recorded.pages[p]->wholeTexts();
        EXPECT_TRUE(texts.contains(QStringLiteral("#")) && texts.contains(QStringLiteral("Z"))) << p;
    }
    // Each of the 120 rows is numbered exactly once; sorted, the numbers run from 1 to 120 without
    // gaps or repeats.
    EXPECT_EQ(rowNumbers(recorded.allTexts()).size(), 120);
    QList<int> all = rowNumbers(recorded.allTexts());
    std::sort(all.begin(), all.end());
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(all[i], i + 1);
}

} // namespace
} // namespace qc

namespace qc {
namespace {

TEST(ReportService, EveryGlyphCarriesItsTextAndPageOneReadsBack)
{
    Series s;
    s.profile = profileOf(100, 2);
    s.values = {98.5, 101.2, 104.6, 99.1, 106.3, 100.4};
    s.actions = {{4, QStringLiteral("کالیبراسیون مجدد و تکرار آزمون؛ نتیجه‌ی تکرار تأیید شد.")}};
    HemaReportItem hema{QStringLiteral("tbritin5"), QStringLiteral("تصدیق کالیبراسیون"), 1'700'000'000'000,
                        ordered_json::parse(R"({"WBC": {"meanD": 0.12, "sd": 0.05, "tn": 1.8, "pass": true},
                                               "RBC": {"meanD": 0.02, "sd": 0.01, "tn": 0.9, "pass": true}})")};
    const QString lab = QStringLiteral("آزمایشگاه تشخیص طبی نور");
    ReportService service;
    const QByteArray bytes = test::runSync(service.buildCombinedReport({itemOf(s)}, {hema}, lab, {}));
    // The written PDF must hold two entries for embedded font glyphs, and no glyph may lack a text
    // mapping.
    EXPECT_EQ(test::pdfFontGlyphs(bytes).size(), 2);
    EXPECT_EQ(test::glyphsWithoutText(bytes), QStringList());

    test::ReadBack pdf(bytes);
    ASSERT_TRUE(pdf.ok());
    // textsNotFound returns the expected texts that are missing from page one's extracted text, so
    // an empty list means all of them were found.
    EXPECT_EQ(test::textsNotFound(pdf.text(0), {lab, QStringLiteral("بخش بیوشیمی"), QStringLiteral("خلاصه آماری"),
                                                 QStringLiteral("نمودار"), QStringLiteral("قوانین وستگارد"),
                                                 QStringLiteral("تحلیل"), QStringLiteral("میانگین"),
                                                 QStringLiteral("انحراف معیار")}),
              QStringList());
    QString all;
    for (int p = 0; p < pdf.pageCount(); ++p)
        all += pdf.text(p) + QLatin1Char(' ');
    // The same check runs over the joined text of all pages for texts that may fall after page
    // one.
    EXPECT_EQ(test::textsNotFound(all, {QStringLiteral("داده‌های خام"), QStringLiteral("مریم کاظمی"), QStringLiteral("تاریخ"),
                                        QStringLiteral("بخش هماتولوژی"), QStringLiteral("تأیید"), QStringLiteral("ثبت‌کننده")}),
              QStringList());
}

} // namespace
} // namespace qc
