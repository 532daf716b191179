// Every validation tool with a parameter typed that is not a number: the field says so with the
// piece quoted, nothing that rests on it is judged, and the tool neither saves nor prints; its
// message is the reason of the refusal. An empty parameter field keeps the tool's default.
#include "core/utils/numbers.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "features/validation/records/records_section.h"
#include "features/validation/tools/bias_te_sigma_tab.h"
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

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qc;
using namespace qc::test;

namespace {

bool inRecords(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<RecordsSection *>(w))
            return true;
    return false;
}

// The verdicts a tab shows: its badges (not those of its saved records), the marks of its table
// rows and its limit line, once the widgets of the last rebuild are shown and those it replaced
// are gone.
int verdictsShown(QWidget *tab)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (StatusBadge *b : tab->findChildren<StatusBadge *>())
        n += b->isVisibleTo(tab) && !inRecords(b);
    for (QLabel *mark : tab->findChildren<QLabel *>(QStringLiteral("verdict")))
        n += mark->property("ok").isValid();
    n += int(tab->findChildren<QLabel *>(QStringLiteral("limit")).size());
    return n;
}

struct OpenTool {
    std::unique_ptr<ToolTab> tab;
    SavableToolState *records = nullptr;
    std::function<void(const QString &)> setParam;  // the parameter's text
    std::function<QString()> message;               // what stands under the parameter
};

struct Case {
    const char *name;
    const char *tool;  // the stored tool key
    std::function<OpenTool()> open;
    // Verdicts that rest on other input and stay while the parameter refuses (-1: not counted).
    int stillJudged = 0;
};

// A tab filled with sound data; param picks the parameter field of the case.
template <typename Tab>
OpenTool opened(std::function<void(Tab &)> fill, std::function<TextField *(Tab &)> param)
{
    auto tab = std::make_unique<Tab>();
    Tab *t = tab.get();
    fill(*t);
    OpenTool o;
    o.records = t->state().records();
    o.setParam = [t, param](const QString &v) { param(*t)->setText(v); };
    o.message = [t, param] { return param(*t)->error(); };
    o.tab = std::move(tab);
    return o;
}

void linearityData(LinearityTab &t)
{
    t.state().dataController()->setText("0 40\n50 97\n100 155\n200 270");
}

void cellData(CellLinTab &t)
{
    t.state().dataController()->setText("0.1 0.01 0.1\n8 8.1 7.9\n16 16.2 15.9\n24 24.1 23.8");
}

void regressionData(RegressionTab &t)
{
    t.state().dataController()->setText("60 58\n65 63.8\n80 79.5\n100 101.2\n120 118.9");
}

void elisaData(ElisaTab &t)
{
    t.state().precController()->setText("1.02 1.05 0.98 1.01 1.03");
    t.state().linController()->setText("2.0 1.03 0.52 0.24 0.09");
}

void repeatabilityData(RepeatabilityTab &t)
{
    // 20 values: no warning for too few, which rests on the data alone.
    t.state().dataController()->setText("26 26 27 26 25 27 26 28 26 25 26 26 27 26 25 27 26 28 26 25");
    t.state().cvController()->setText("8");
}

const Case kCases[] = {
    {"LinearityHigh", "linearity",
     [] { return opened<LinearityTab>(linearityData, [](LinearityTab &t) { return t.state().highController(); }); }},
    {"LinearityLow", "linearity",
     [] { return opened<LinearityTab>(linearityData, [](LinearityTab &t) { return t.state().lowController(); }); }},
    {"LinearityCv", "linearity",
     [] { return opened<LinearityTab>(linearityData, [](LinearityTab &t) { return t.state().cvController(); }); }},
    {"LinearityTea", "linearity",
     [] { return opened<LinearityTab>(linearityData, [](LinearityTab &t) { return t.state().teaController(); }); }},
    {"CellCounterBias", "cell_linearity",
     [] { return opened<CellLinTab>(cellData, [](CellLinTab &t) { return t.state().biasController(); }); }},
    {"CellCounterFirstReference", "cell_linearity",
     [] { return opened<CellLinTab>(cellData, [](CellLinTab &t) { return t.state().ref1Controller(); }); }},
    {"CellCounterLastReference", "cell_linearity",
     [] { return opened<CellLinTab>(cellData, [](CellLinTab &t) { return t.state().refLastController(); }); }},
    {"RegressionAllowedError", "regression",
     [] { return opened<RegressionTab>(regressionData, [](RegressionTab &t) { return t.state().errController(); }); },
     // The two bias badges rest on the pairs alone.
     2},
    {"ElisaCva", "elisa",
     [] { return opened<ElisaTab>(elisaData, [](ElisaTab &t) { return t.state().cvaController(); }); },
     // The dilution rows rest on their own list.
     5},
    {"RepeatabilityCvLimit", "repeatability",
     [] {
         return opened<RepeatabilityTab>(repeatabilityData, [](RepeatabilityTab &t) { return t.state().cvController(); });
     }},
    {"BiasLabResult", "bias_te_sigma",
     [] {
         return opened<BiasTeSigmaTab>(
             [](BiasTeSigmaTab &t) {
                 t.state().addRow();
                 const QList<QString> sound = {"Glucose", "102", "100", "2", "10"};
                 for (int f = 0; f < 5; ++f) {
                     t.state().rows()[0]->all()[f]->setText(sound[f]);
                     t.state().rows()[1]->all()[f]->setText(sound[f]);
                 }
             },
             [](BiasTeSigmaTab &t) { return t.state().rows()[1]->lab.data(); });
     },
     // The other row is evaluated as usual.
     -1},
};

class ParamRefusal : public ::testing::TestWithParam<Case>, public RecordsFixture {
protected:
    ParamRefusal() { signInAdmin(); }
};

// The bias tool says a row's fault in a line of the input card, under no field.
QString messageOf(OpenTool &o)
{
    QString m = o.message();
    if (m.isEmpty()) {
        for (const QString &name : {QStringLiteral("refusal"), QStringLiteral("message")})
            for (QWidget *line : o.tab->findChildren<QWidget *>(name))
                for (QLabel *l : line->findChildren<QLabel *>())
                    m += l->text();
    }
    return m;
}

TEST_P(ParamRefusal, RefusesLikeADataFieldAndKeepsTheDefaultWhenEmpty)
{
    const Case &c = GetParam();
    OpenTool o = c.open();
    o.tab->show();
    ASSERT_TRUE(o.records->hooks().buildReport()) << "the sound inputs give a report";
    const int judged = verdictsShown(o.tab.get());

    o.setParam(QStringLiteral("x5"));
    const QString message = messageOf(o);
    EXPECT_TRUE(message.contains(QStringLiteral("«")) && message.contains(QStringLiteral("x5"))) << message.toStdString();
    EXPECT_FALSE(o.records->hooks().buildReport());
    if (c.stillJudged >= 0) {
        EXPECT_EQ(verdictsShown(o.tab.get()), c.stillJudged);
    }

    runSync(o.records->saveRecord());
    EXPECT_TRUE(services.lastSnack().contains(QStringLiteral("x5"))) << services.lastSnack().toStdString();
    EXPECT_TRUE(rows(c.tool).empty());
    services.snacks.clear();
    runSync(o.records->printRecord());
    EXPECT_TRUE(services.lastSnack().contains(QStringLiteral("x5"))) << services.lastSnack().toStdString();
    EXPECT_TRUE(services.pdfCalls.empty());
    EXPECT_TRUE(printer.jobs.isEmpty());

    // Emptied, the field takes the tool's default: no refusal from it.
    o.setParam(QString());
    EXPECT_EQ(o.message(), QString());
    if (std::string(c.tool) != "bias_te_sigma") {
        EXPECT_TRUE(o.records->hooks().buildReport());
        runSync(o.records->saveRecord());
        EXPECT_EQ(rows(c.tool).size(), 1u) << services.lastSnack().toStdString();
    }

    // Mended, it is judged as before.
    o.setParam(QStringLiteral("8"));
    if (std::string(c.tool) == "bias_te_sigma")
        o.setParam(QStringLiteral("102"));
    EXPECT_EQ(o.message(), QString());
    EXPECT_TRUE(o.records->hooks().buildReport());
    if (c.stillJudged >= 0) {
        EXPECT_EQ(verdictsShown(o.tab.get()), judged);
    }
}

// A parameter beyond what the program carries refuses the same way, with the out-of-range message.
TEST_P(ParamRefusal, RefusesANumberOutOfRange)
{
    const Case &c = GetParam();
    OpenTool o = c.open();
    o.tab->show();
    o.setParam(QStringLiteral("1e300"));
    // The value is quoted, as one that is not a number is.
    EXPECT_TRUE(messageOf(o).contains(Numbers::outOfRangeMessage(QStringLiteral("1e300")))) << messageOf(o).toStdString();
    EXPECT_FALSE(o.records->hooks().buildReport());
    runSync(o.records->saveRecord());
    EXPECT_TRUE(services.lastSnack().contains(Numbers::outOfRangeMessage(QStringLiteral("1e300")))) << services.lastSnack().toStdString();
    EXPECT_TRUE(rows(c.tool).empty());
    runSync(o.records->printRecord());
    EXPECT_TRUE(services.pdfCalls.empty());
    EXPECT_TRUE(printer.jobs.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tools, ParamRefusal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

class PairedInput : public ::testing::Test, public RecordsFixture {};

// A piece that is not a number on a line of pairs is one fault with one message, and no figure
// stands on the pairing it broke.
TEST_F(PairedInput, AnUnreadablePieceIsOneFaultAndNoFigureIsShown)
{
    TTestTab tab;
    tab.show();
    tab.state().dataController()->setText("100 101\n102 x5\n98 97\n105 107\n99 100");
    EXPECT_EQ(tab.state().dataController()->error(), toolText::unreadablePieces({"x5"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tab.findChildren<QWidget *>(QStringLiteral("resultsCard")).size(), 0);
    EXPECT_FALSE(tab.state().buildReport());

    // A line short of a number, with every piece read, is a note that refuses nothing.
    tab.state().dataController()->setText("100 101\n102\n98 97\n105 107\n99 100");
    EXPECT_EQ(tab.state().dataController()->error(), toolText::shortLines(1));
    EXPECT_TRUE(tab.state().buildReport());
}

} // namespace
