// A tool judges only input that was read whole: while a list shows that some of its pieces are
// not numbers, what was computed from the rest is shown (by a tool that pairs the numbers of a
// line, nothing), but no verdict (badge, row mark, the limit that the accepted points set) and
// no report to save or print.
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "features/validation/tools/cell_lin_tab.h"
#include "features/validation/tools/elisa_tab.h"
#include "features/validation/tools/linearity_tab.h"
#include "features/validation/tools/regression_tab.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/tool_pieces.h"
#include "features/validation/tools/ttest_tab.h"
#include "validation/records/records_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qc;
using namespace qc::test;

namespace {

// The verdicts a tab shows: its badges, the marks of its table rows and its limit line, once
// the widgets of the last rebuild are shown and those it replaced are gone.
int verdictsShown(QWidget *tab)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (StatusBadge *b : tab->findChildren<StatusBadge *>())
        n += b->isVisibleTo(tab) && b->parentWidget()->objectName() != QStringLiteral("saveCard");
    for (QLabel *mark : tab->findChildren<QLabel *>(QStringLiteral("verdict")))
        n += mark->property("ok").isValid();
    n += int(tab->findChildren<QLabel *>(QStringLiteral("limit")).size());
    return n;
}

// Something computed is on the screen: a tile or a row of a results table.
bool resultsShown(QWidget *tab)
{
    return !tab->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^kv:"))).isEmpty()
           || tab->findChild<QWidget *>(QStringLiteral("row-1"));
}

struct Tool {
    std::unique_ptr<QWidget> tab;
    std::function<std::optional<ToolReport>()> report;
    // The field whose pieces are read, its message, and its text.
    std::function<QString()> message;
    std::function<void(const QString &)> setText;
};

struct UnreadCase {
    const char *name;
    std::function<Tool()> make;
    QString readable;    // judged when read whole
    QString unreadable;  // the same with a piece that is not a number
    QString piece;       // that piece, as the message quotes it
    // Verdicts that rest on other input, read whole, and stay.
    int stillJudged = 0;
    // What was read of the rest is shown; not by a tool that pairs the numbers of a line, whose
    // pairing a missing piece breaks.
    bool figuresShown = true;
};

template <typename Tab, typename Field>
Tool tool(Tab *tab, Field *field)
{
    return {std::unique_ptr<QWidget>(tab), [tab] { return tab->state().buildReport(); },
            [field] { return field->error(); }, [field](const QString &t) { field->setText(t); }};
}

const UnreadCase kCases[] = {
    {"Repeatability",
     [] {
         auto *tab = new RepeatabilityTab;
         tab->state().cvController()->setText("3");
         return tool(tab, tab->state().dataController());
     },
     "26 26 27 26 25 27 26 28 26 25", "26 26 27 26 25 27 26 28 26 25 ۲۶", "۲۶"},
    {"TTest",
     [] {
         auto *tab = new TTestTab;
         return tool(tab, tab->state().dataController());
     },
     "100 101\n102 104\n98 97\n105 107\n99 100", "100 101\n102 104\n98 97\n105 107\n99 100\n1O3 104 105", "1O3", 0, false},
    {"Linearity",
     [] {
         auto *tab = new LinearityTab;
         return tool(tab, tab->state().dataController());
     },
     "0 40\n50 97\n100 155\n200 330", "0 40\n50 97\n100 155\n200 330\n300 4,2O", "2O"},
    {"CellCounter",
     [] {
         auto *tab = new CellLinTab;
         tab->state().ref1Controller()->setText("0");
         tab->state().refLastController()->setText("24");
         return tool(tab, tab->state().dataController());
     },
     "0.1 0.01 0.1\n6.1 5.9 6.0\n12.2 11.9 12.1", "0.1 0.01 0.1\n6.1 5.9 6.0\n12.2 11.9 12.1 x", "x"},
    {"RegressionData",
     [] {
         auto *tab = new RegressionTab;
         return tool(tab, tab->state().dataController());
     },
     "60 58\n65 63.8\n80 79.5\n100 101.2\n120 118.9", "60 58\n65 63.8\n80 79.5\n100 101.2\n120 118.9\nn/a 130 131", "n/a",
     0, false},
    {"RegressionLevels",
     [] {
         auto *tab = new RegressionTab;
         tab->state().dataController()->setText("60 58\n65 63.8\n80 79.5\n100 101.2\n120 118.9");
         return tool(tab, tab->state().levelsController());
     },
     "20 50 100", "20 50 100 ۵۰۰", "۵۰۰",
     // The two bias badges rest on the pairs alone.
     2},
    {"ElisaPrecision",
     [] {
         auto *tab = new ElisaTab;
         tab->state().linController()->setText("2.0 1.03 0.52 0.24 0.09");
         return tool(tab, tab->state().precController());
     },
     "1.02 1.05 0.98 1.01 1.03", "1.02 1.05 0.98 1.01 1.03 1٫04", "1٫04",
     // The dilution rows rest on their own list.
     5},
    {"ElisaDilutions",
     [] {
         auto *tab = new ElisaTab;
         tab->state().precController()->setText("1.02 1.05 0.98 1.01 1.03");
         return tool(tab, tab->state().linController());
     },
     "2.0 1.03 0.52 0.24 0.09", "2.0 1.03 0.52 0.24 0.09 -", "-",
     // The precision badge rests on its own list.
     1},
};

class UnreadInput : public ::testing::TestWithParam<UnreadCase>, public RecordsFixture {};

TEST_P(UnreadInput, IsShownButNotJudged)
{
    const UnreadCase &c = GetParam();
    Tool t = c.make();
    t.tab->show();

    t.setText(c.readable);
    ASSERT_EQ(t.message(), QString());
    const int judged = verdictsShown(t.tab.get());
    EXPECT_GT(judged, c.stillJudged);
    std::optional<ToolReport> report = t.report();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->accepted.has_value());

    t.setText(c.unreadable);
    EXPECT_EQ(t.message(), toolText::unreadablePieces({c.piece}));
    EXPECT_EQ(resultsShown(t.tab.get()), c.figuresShown);
    EXPECT_EQ(verdictsShown(t.tab.get()), c.stillJudged);
    EXPECT_FALSE(t.report());

    // Mended, it is judged again.
    t.setText(c.readable);
    EXPECT_EQ(verdictsShown(t.tab.get()), judged);
    EXPECT_TRUE(t.report());
}

INSTANTIATE_TEST_SUITE_P(Tools, UnreadInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UnreadCase> &info) { return std::string(info.param.name); });

} // namespace
