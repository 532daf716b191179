/*
 * Drives the regression, ELISA and t-test tabs by setting text on their input controllers, then
 * reading what the widgets show and what buildReport returns. Widgets are found by object name:
 * "kv:<label>" tiles with a "value" label, visible StatusBadge children, and consecutive "row-N"
 * rows, so the helpers below depend on those naming rules. Each check follows a setText directly,
 * with no separate compute call. The ELISA reportFor and the dilution labels are also tested
 * without any widget. Printing and saving go through RecordsFixture, which keeps printer jobs and
 * stored rows for the checks.
 */
#include "core/constants/qc_verdict.h"
// The regression, ELISA and t-test tools over the widgets a user types into.
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "features/validation/tools/elisa_tab.h"
#include "features/validation/tools/regression_tab.h"
#include "features/validation/tools/tool_pieces.h"
#include "features/validation/tools/ttest_tab.h"
#include "validation/records/records_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace qc;
using namespace qc::test;

namespace {

QString tile(QWidget *tab, const QString &label)
{
    auto *t = tab->findChild<QWidget *>(QStringLiteral("kv:") + label);
    if (!t)
        return QStringLiteral("<none>");
    // The marks that set the value's direction and keep each number whole are not read; how
    // the value reads is judged by the reading-order tests.
    return withoutDirectionMarks(t->findChild<QLabel *>(QStringLiteral("value"))->text());
}

// Keeps only badges visible within the tab. Badges whose direct parent is named "saveCard" are
// skipped, so only result badges are compared, in findChildren order.
QStringList badgeTexts(QWidget *tab)
{
    QStringList out;
    for (StatusBadge *b : tab->findChildren<StatusBadge *>())
        if (b->isVisibleTo(tab) && b->parentWidget()->objectName() != QStringLiteral("saveCard"))
            out << b->label();
    return out;
}

// Probes "row-1", "row-2" and so on, and stops at the first missing name. An empty table gives 0,
// and any gap in the numbering ends the count.
int tableRows(QWidget *tab)
{
    int n = 0;
    while (tab->findChild<QWidget *>(QStringLiteral("row-%1").arg(n + 1)))
        ++n;
    return n;
}

// Eight X Y pairs, one per line, shared by the regression test and the printing test.
const QString kRegression = "60 58\n65 63.8\n80 79.5\n100 101.2\n120 118.9\n150 152.3\n200 197.5\n250 251.0";

// Adds RecordsFixture to gtest, so tests can sign in, print, save and read stored rows.
class ComparisonTools : public ::testing::Test, public RecordsFixture {};

} // namespace

TEST_F(ComparisonTools, RegressionResultsBadgesAndLevels)
{
    RegressionTab tab;
    tab.show();
    tab.state().dataController()->setText(kRegression);
    EXPECT_EQ(tile(&tab, "Slope"), "1.0063");
    EXPECT_EQ(tile(&tab, "Intercept"), "-1.158");
    EXPECT_EQ(tile(&tab, "r"), "0.9997");
    EXPECT_EQ(tile(&tab, "SEE"), "1.761");
    // The slope CI, from 0.982 to 1.030, contains 1.
    EXPECT_EQ(tile(&tab, "CI Slope"), QStringLiteral("0.982 تا 1.030"));
    EXPECT_EQ(badgeTexts(&tab), (QStringList{QStringLiteral("بدون بایاس تناسبی"), QStringLiteral("بدون بایاس ثابت")}));
    // Only the data was set, so the four rows come from the tab's own decision levels.
    EXPECT_EQ(tableRows(&tab), 4);
    std::optional<ToolReport> report = tab.state().buildReport();
    ASSERT_TRUE(report);
    // The report is refused even with both result badges shown, because the level rows carry their
    // own verdicts and the first one fails.
    EXPECT_EQ(report->accepted, false);
    // At level 20, Y = 1.0063 × 20 − 1.158 ≈ 18.97, a difference of −1.03, which is about 5.16 %
    // of 20. The last cell is the row's verdict.
    EXPECT_EQ(report->tables[0].rows[0], (QStringList{"20", "18.97", "-1.03", "5.16", QStringLiteral("مردود")}));
    EXPECT_EQ(report->results[0].second, "Y = 1.0063 X - 1.158");
    EXPECT_TRUE(tab.findChild<QWidget *>("chartCard"));

    // With no levels there are no rows, and accepted becomes nullopt rather than false, with a
    // verdict text of its own.
    tab.state().levelsController()->setText("");
    EXPECT_EQ(tableRows(&tab), 0);
    report = tab.state().buildReport();
    EXPECT_EQ(report->accepted, std::nullopt);
    EXPECT_EQ(report->verdict, QStringLiteral("سطح تصمیمی تعریف نشده؛ فقط شاخص‌های رگرسیون گزارش شده‌اند."));
    EXPECT_TRUE(report->tables[0].rows.isEmpty());

    // Letters in the error field give the not-a-number message, and buildReport then returns
    // nothing at all. Empty levels, by contrast, still give a report.
    tab.state().errController()->setText("abc");
    EXPECT_EQ(tab.state().errController()->error(), Numbers::notANumberMessage("abc"));
    EXPECT_FALSE(tab.state().buildReport());
}

TEST_F(ComparisonTools, RegressionEdges)
{
    RegressionTab tab;
    // Three points leave a wide slope interval whose lower end reads −32.522.
    tab.state().dataController()->setText("1 5\n2 1\n3 6");
    EXPECT_TRUE(tile(&tab, "CI Slope").startsWith(QStringLiteral("-32.522")));
    // One unreadable line removes both cards and the report, even though two lines parse.
    tab.state().dataController()->setText("1 5\n2 1\nx\n7");
    EXPECT_FALSE(tab.findChild<QWidget *>("resultsCard"));
    EXPECT_FALSE(tab.findChild<QWidget *>("chartCard"));
    EXPECT_FALSE(tab.state().buildReport());
    // "x" is one fault, said once; "7" alone is a line short of a number.
    EXPECT_EQ(tab.state().dataController()->error(),
              Numbers::notANumberMessage("x") + QStringLiteral("\n1 خط کمتر از دو عدد دارد و در محاسبه نیامد."));
    // No line to judge: the result is not valid, on screen and in the report, with the reason.
    tab.state().dataController()->setText("5 1\n5 2\n5 4");
    EXPECT_EQ(badgeTexts(&tab), QStringList{QcVerdictX::notValidLabel()});
    EXPECT_TRUE(tab.findChild<QWidget *>("issue"));
    const std::optional<ToolReport> report = tab.state().buildReport();
    ASSERT_TRUE(report);
    // The reason is identicalXIssue, while verdict and accepted both stay unset.
    EXPECT_EQ(report->notValid, ValidationCalc::identicalXIssue());
    EXPECT_EQ(report->verdict, std::nullopt);
    EXPECT_EQ(report->accepted, std::nullopt);
}

TEST_F(ComparisonTools, ElisaCases)
{
    // One ELISA input set: the precision, CVa and linearity texts, with the expected headline,
    // acceptance and reported CVa.
    struct Case {
        const char *prec, *cva, *lin;
        QString headline;
        bool accepted;
        QStringList params0;  // CVa as reported
    };
    // The second case has a blank CVa, which falls back to 2%, and no linearity, so the headline
    // holds only the CV. With a single precision value the headline holds only the recovery count.
    const Case cases[] = {
        {"1.02 1.05 0.98 1.01 1.03", "2", "2.0 1.03 0.52 0.24 0.09", "CV=2.54% • Recovery 4/5", false, {"2%"}},
        {"1.00 1.01 0.99 1.00 1.02 0.98", " ", "", "CV=1.41%", true, {"2%"}},
        {"1.0", "2", "1 0.4 0.3", "Recovery 3/3", true, {"2%"}},
        {"1.0", "2", "2", "Recovery 1/1", true, {"2%"}},
    };
    for (const Case &c : cases) {
        // reportFor computes straight from the three texts, with no tab.
        const std::optional<ToolReport> r = ElisaTabState::reportFor({c.prec, c.cva, c.lin});
        ASSERT_TRUE(r) << c.prec;
        EXPECT_EQ(r->headline, c.headline) << c.prec;
        EXPECT_EQ(r->accepted, c.accepted) << c.prec;
        EXPECT_EQ(r->params[0].second, c.params0[0]) << c.prec;
    }
    // Letters in the CVa are no default: nothing is reported.
    EXPECT_FALSE(ElisaTabState::reportFor({"1.00 1.01 0.99 1.00 1.02 0.98", "abc", ""}));
    // The first case through the widgets, with the CVa field left as the tab starts it.
    ElisaTab tab;
    tab.state().precController()->setText("1.02 1.05 0.98 1.01 1.03");
    tab.state().linController()->setText("2.0 1.03 0.52 0.24 0.09");
    EXPECT_EQ(tile(&tab, "CV%"), "2.54");
    EXPECT_TRUE(badgeTexts(&tab).contains(QStringLiteral("CV خارج از حد")));
    EXPECT_EQ(tableRows(&tab), 5);
    EXPECT_TRUE(tab.findChild<QWidget *>("chartCard"));
    const std::optional<ToolReport> r = tab.state().buildReport();
    // The fifth dilution is 1:16. Its expected value is 2.0 / 16 = 0.125, and 0.09 / 0.125 × 100
    // gives a recovery of 72.0.
    EXPECT_EQ(r->tables[1].rows[4].value(4), "72.0");
    EXPECT_EQ(r->tables[1].rows[4].value(1), "1:16");

    tab.state().linController()->setText("1 0.4 0.3");
    const std::optional<ToolReport> three = ElisaTabState::reportFor({"1.0", "2", "1 0.4 0.3"});
    // The expected values are 1 / 2 = 0.5 and 1 / 4 = 0.25, so 0.4 gives 80.0 and 0.3 gives 120.0.
    EXPECT_EQ(three->tables[0].rows[1].value(4), "80.0");
    EXPECT_EQ(three->tables[0].rows[2].value(4), "120.0");
    EXPECT_EQ(three->notes[0], QStringLiteral("خطی‌بودن: مقدار مورد انتظار هر رقت برابر است با میانگین رقت اول ضرب در ضریب همان "
                                              "رقت؛ Recovery برابر است با میانگین تقسیم بر مقدار مورد انتظار، ضرب در ۱۰۰."));

    // A single linearity value gives no chart card, and the report has no chartTitle.
    tab.state().linController()->setText("2");
    EXPECT_FALSE(tab.findChild<QWidget *>("chartCard"));
    const std::optional<ToolReport> one = tab.state().buildReport();
    EXPECT_FALSE(one->chartTitle);

    // Label i reads 1:2^i, so 0 gives 1:1 and 4 gives 1:16. 70 is written out digit by digit.
    EXPECT_EQ(ElisaTabState::dilutionLabel(0), "1:1");
    EXPECT_EQ(ElisaTabState::dilutionLabel(4), "1:16");
    EXPECT_EQ(ElisaTabState::dilutionLabel(70), "1:1180591620717411303424");

    // The payload has no "cva" key, and the CVa field then reads "2".
    tab.state().applyPayload({{"prec", "1 2"}, {"lin", ""}});
    EXPECT_EQ(tab.state().cvaController()->text(), "2");
}

TEST_F(ComparisonTools, TTestCases)
{
    // Pairs of data, the expected t and critical t tiles, and whether the difference is accepted.
    struct Case {
        const char *data;
        QString t, tc;
        bool ok;
    };
    // First case: the differences 3, 0, 3, −1, 5 have mean 2 and SD √6, so t = 2 / (√6 / √5) ≈
    // 1.826. The second case gives 8.944. In the third case every difference is 3, the SD is 0,
    // and t shows ∞.
    const Case cases[] = {
        {"125 128\n130 130\n140 143\n150 149\n160 165", "1.826", "2.780", true},
        {"100 104\n110 113\n120 125\n130 133\n140 145", "8.944", "2.780", false},
        {"100 103\n110 113\n120 123", QStringLiteral("∞"), "4.300", false},
    };
    for (const Case &c : cases) {
        TTestTab tab;
        tab.state().dataController()->setText(c.data);
        EXPECT_EQ(tile(&tab, "t"), c.t) << c.data;
        EXPECT_EQ(tile(&tab, QStringLiteral("t بحرانی")), c.tc) << c.data;
        EXPECT_EQ(badgeTexts(&tab).value(0), c.ok ? QStringLiteral("تأیید می‌شود") : QStringLiteral("اختلاف معنادار")) << c.data;
        const std::optional<ToolReport> r = tab.state().buildReport();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->accepted, c.ok);
        EXPECT_TRUE(r->headline.startsWith(QStringLiteral("t=") + c.t + QStringLiteral(" • t بحرانی="))) << c.data;
    }
    TTestTab tab;
    // The differences 6 and 7 average 6.5 as Bias. X averages 0, and Bias% reads 0.00.
    tab.state().dataController()->setText("-1 5\n1 8");
    EXPECT_EQ(tile(&tab, "Bias"), "6.500");
    EXPECT_EQ(tile(&tab, "Bias%"), QStringLiteral("0.00٪"));
    // One pair gives neither a results card nor a report.
    tab.state().dataController()->setText("1 2");
    EXPECT_FALSE(tab.findChild<QWidget *>("resultsCard"));
    EXPECT_FALSE(tab.state().buildReport());
}

TEST_F(ComparisonTools, PrintingHandsEachToolsJob)
{
    signInAdmin();
    RegressionTab reg;
    reg.state().dataController()->setText(kRegression);
    runSync(reg.state().records()->printRecord());
    ElisaTab elisa;
    elisa.state().linController()->setText("2 1");
    runSync(elisa.state().records()->printRecord());
    TTestTab ttest;
    ttest.state().dataController()->setText("1 2\n3 5");
    runSync(ttest.state().records()->printRecord());
    // Each printRecord adds one job named after its tool, in call order.
    ASSERT_EQ(printer.jobs.size(), 3);
    EXPECT_EQ(printer.jobs[0].name, "regression_report");
    EXPECT_EQ(printer.jobs[1].name, "elisa_report");
    EXPECT_EQ(printer.jobs[2].name, "ttest_report");
    // Saving the t-test stores exactly one row under the "ttest" key.
    runSync(ttest.state().records()->saveRecord());
    EXPECT_EQ(rows("ttest").size(), 1u);
}

// The labels of n dilutions are those of 2^i written out by the plain method (doubling a decimal
// number from 1 for each label on its own), for every n up to far beyond what a double holds.
TEST_F(ComparisonTools, ElisaDilutionLabelsAreExactPowersOfTwo)
{
    // Reference built by repeated doubling of a decimal string. For i = 4 it goes 1, 2, 4, 8, 16:
    // the last step turns 8 into 6 with carry 1, and the carry is inserted in front.
    const auto plain = [](int i) {
        std::string digits = "1";  // most significant first
        for (int k = 0; k < i; ++k) {
            int carry = 0;
            for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
                const int v = (*it - '0') * 2 + carry;
                *it = char('0' + v % 10);
                carry = v / 10;
            }
            if (carry)
                digits.insert(digits.begin(), char('0' + carry));
        }
        return QStringLiteral("1:") + QString::fromStdString(digits);
    };
    // All 400 labels come from one call, and each must equal its independently built reference.
    const QStringList all = ElisaTabState::dilutionLabels(400);
    ASSERT_EQ(all.size(), 400);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(all[i], plain(i)) << i;
    // Shorter lists must be prefixes of the long one, including 0 and the sizes around 64.
    for (int n : {0, 1, 2, 3, 64, 65, 399})
        EXPECT_EQ(ElisaTabState::dilutionLabels(n), all.mid(0, n)) << n;
    // A negative index reads as 1:1, the same as index 0.
    EXPECT_EQ(ElisaTabState::dilutionLabel(-1), "1:1");
    EXPECT_EQ(ElisaTabState::dilutionLabel(399), plain(399));
}

// The dilution table, kept and updated change by change, shows what a table made at once shows.
TEST_F(ComparisonTools, ElisaKeptTableShowsWhatAFreshOneShows)
{
    // Collects each row's direct-child labels. The verdict label is replaced by the text of its
    // "ok" property, so the verdict itself is compared.
    const auto shown = [](QWidget *tab) {
        QList<QStringList> rows;
        for (int n = 1; auto *row = tab->findChild<QWidget *>(QStringLiteral("row-%1").arg(n)); ++n) {
            QStringList cells;
            for (QLabel *l : row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                cells << (l->objectName() == QStringLiteral("verdict") ? l->property("ok").toString() : l->text());
            rows << cells;
        }
        return rows;
    };
    ElisaTab kept;
    kept.show();
    // The inputs grow, shrink, change values and verdicts, empty the field, and end with a single
    // value.
    for (const QString &lin : {QStringLiteral("1 0.5 0.25"), QStringLiteral("1 0.5 0.25 0.1 0.0625"),
                               QStringLiteral("1 0.5 0.4"), QString(), QStringLiteral("2 1"), QStringLiteral("2")}) {
        kept.state().linController()->setText(lin);
        ElisaTab fresh;
        fresh.show();
        fresh.state().linController()->setText(lin);
        EXPECT_EQ(shown(&kept), shown(&fresh)) << lin.toStdString();
        // The row count equals the count of parsed numbers, and 0 for an empty text.
        EXPECT_EQ(tableRows(&kept), lin.isEmpty() ? 0 : int(nums(lin).size())) << lin.toStdString();
    }
}
