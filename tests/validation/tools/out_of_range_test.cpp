// Every validation tool with values too large for its arithmetic: the out-of-range message, no
// number, no chart, no verdict, and neither a save nor a print.
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/text_field.h"
#include "features/validation/tools/bias_te_sigma_tab.h"
#include "features/validation/tools/cell_lin_tab.h"
#include "features/validation/tools/elisa_tab.h"
#include "features/validation/tools/linearity_tab.h"
#include "features/validation/tools/regression_tab.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/tool_pieces.h"
#include "features/validation/tools/ttest_tab.h"
#include "validation/records/records_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qc;
using namespace qc::test;

namespace {

// One tool as the table drives it: the inputs are set by fill, and message reads the text under
// the field where the out-of-range values were typed.
struct OpenTool {
    // Owns the tab on the heap, so its address survives moves of OpenTool, which the captured
    // pointers in fill and message rely on.
    std::unique_ptr<ToolTab> tab;
    // Points into the tab's state and is not owned.
    SavableToolState *records = nullptr;
    std::function<void(const QString &)> fill;
    std::function<QString()> message;
};

struct Case {
    const char *tool;  // the stored tool key
    std::function<OpenTool()> open;
    QString sound;     // values with a result
    QString tooLarge;  // values whose arithmetic overflows
    QString quoted;    // the first value out of range, which the message quotes
};

// Wraps a typed tab and its two lambdas into an OpenTool. The lambdas capture the raw Tab pointer,
// which stays valid while o.tab holds the tab.
template <typename Tab>
OpenTool opened(std::function<void(Tab &, const QString &)> fill, std::function<QString(Tab &)> message)
{
    auto tab = std::make_unique<Tab>();
    Tab *t = tab.get();
    OpenTool o;
    o.records = t->state().records();
    o.fill = [t, fill](const QString &v) { fill(*t, v); };
    o.message = [t, message] { return message(*t); };
    o.tab = std::move(tab);
    return o;
}

// What the tab shows of a calculation: tiles, table rows, results and chart cards.
QStringList shownResults(QWidget *tab)
{
    QStringList out;
    for (QWidget *w : tab->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.startsWith(QStringLiteral("kv:")) || name.startsWith(QStringLiteral("row-"))
            || name == QStringLiteral("resultsCard") || name == QStringLiteral("chartCard")
            || name == QStringLiteral("sigmaTable"))
            out << name;
    }
    return out;
}

// Joins the texts of all labels under w. A null w gives an empty string, so a missing refusal
// simply fails the contains checks.
QString labelsOf(QWidget *w)
{
    QStringList texts;
    if (w)
        for (QLabel *l : w->findChildren<QLabel *>())
            texts << l->text();
    return texts.join('\n');
}

// Each case feeds one field, and the other inputs are fixed to sound values so that only the typed
// value decides. For regression, (1e154)² = 1e308 and (2e154)² = 4e308, which is past the largest
// double of about 1.8e308.
const Case kCases[] = {
    {"repeatability",
     [] {
         // Here 1e200 squared is 1e400, beyond a double.
         return opened<RepeatabilityTab>(
             [](RepeatabilityTab &t, const QString &v) {
                 // The CV is set before the data, so the data alone decides whether a result
                 // appears.
                 t.state().cvController()->setText("5");
                 t.state().dataController()->setText(v);
             },
             [](RepeatabilityTab &t) { return t.state().dataController()->error(); });
     },
     "26 27 26 28", "1e200 -1e200 1e200", "1e200"},
    {"linearity",
     [] {
         return opened<LinearityTab>(
             [](LinearityTab &t, const QString &v) {
                 // The typed upper limit replaces 500 while the data stays sound.
                 t.state().highController()->setText(v);
                 t.state().dataController()->setText("100 155\n200 270");
             },
             [](LinearityTab &t) { return t.state().highController()->error(); });
     },
     "500", "1e308", "1e308"},
    // Typed beyond what the program carries: the data of the examples.
    {"linearity",
     [] {
         return opened<LinearityTab>([](LinearityTab &t, const QString &v) { t.state().dataController()->setText(v); },
                                     [](LinearityTab &t) { return t.state().dataController()->error(); });
     },
     "0 40\n100 155\n200 270", "0 1e300\n100 1e308\n200 -1e300", "1e300"},
    {"cell_linearity",
     [] {
         return opened<CellLinTab>(
             [](CellLinTab &t, const QString &v) {
                 // Only the last reference is typed, and the tubes stay sound.
                 t.state().refLastController()->setText(v);
                 t.state().dataController()->setText("0.1 0.1\n8 8.1\n16 16\n24 24.2");
             },
             [](CellLinTab &t) { return t.state().refLastController()->error(); });
     },
     "24", "1e300", "1e300"},
    {"cell_linearity",
     [] {
         return opened<CellLinTab>([](CellLinTab &t, const QString &v) { t.state().dataController()->setText(v); },
                                   [](CellLinTab &t) { return t.state().dataController()->error(); });
     },
     "0.1 0.1\n8 8.1\n16 16\n24 24.2", "1e308 1e308\n8 8\n24 24", "1e308"},
    {"regression",
     [] {
         return opened<RegressionTab>([](RegressionTab &t, const QString &v) { t.state().dataController()->setText(v); },
                                      [](RegressionTab &t) { return t.state().dataController()->error(); });
     },
     "60 58\n65 63.8\n80 79.5\n100 101.2", "1e154 1\n2e154 2\n3e154 3", "1e154"},
    {"regression",
     [] {
         // The levels field gets the value after sound data, so the slope and intercept exist when
         // the levels are computed.
         return opened<RegressionTab>(
             [](RegressionTab &t, const QString &v) {
                 t.state().dataController()->setText("60 58\n65 63.8\n80 79.5\n100 101.2");
                 t.state().levelsController()->setText(v);
             },
             [](RegressionTab &t) { return t.state().levelsController()->error(); });
     },
     "20 50", "20 1.7e308", "1.7e308"},
    {"regression",
     [] {
         return opened<RegressionTab>(
             [](RegressionTab &t, const QString &v) {
                 t.state().dataController()->setText("60 58\n65 63.8\n80 79.5\n100 101.2");
                 t.state().levelsController()->setText(v);
             },
             [](RegressionTab &t) { return t.state().levelsController()->error(); });
     },
     "20 50", "50 1e300 -1e300", "1e300"},
    {"elisa",
     [] {
         return opened<ElisaTab>(
             [](ElisaTab &t, const QString &v) {
                 t.state().precController()->setText("2 2.02 1.99");
                 t.state().linController()->setText(v);
             },
             [](ElisaTab &t) { return t.state().linController()->error(); });
     },
     "2 1 0.5", "1e300 1e308 -1e300", "1e300"},
    {"elisa",
     [] {
         return opened<ElisaTab>(
             [](ElisaTab &t, const QString &v) {
                 t.state().precController()->setText(v);
                 t.state().linController()->setText("2 1 0.5");
             },
             [](ElisaTab &t) { return t.state().precController()->error(); });
     },
     "2 2.02 1.99", "1e200 -1e200 1e200", "1e200"},
    {"elisa",
     [] {
         // With "1e-300 1e10", the second dilution expects 1e-300 / 2 = 5e-301. The recovery 1e10
         // / 5e-301 × 100 = 2e313 is past a double.
         return opened<ElisaTab>(
             [](ElisaTab &t, const QString &v) {
                 t.state().precController()->setText("2 2.02 1.99");
                 t.state().linController()->setText(v);
             },
             [](ElisaTab &t) { return t.state().linController()->error(); });
     },
     "2 1 0.5", "1e-300 1e10", "1e-300"},
    {"ttest",
     [] {
         // The pair differences ±2e154 square to 4e308, past a double.
         return opened<TTestTab>([](TTestTab &t, const QString &v) { t.state().dataController()->setText(v); },
                                 [](TTestTab &t) { return t.state().dataController()->error(); });
     },
     "125 128\n130 130\n140 138", "1e154 -1e154\n-1e154 1e154\n1e154 1e154", "1e154"},
    {"bias_te_sigma",
     [] {
         return opened<BiasTeSigmaTab>(
             [](BiasTeSigmaTab &t, const QString &v) {
                 // Fills the first row of the bias, TE and sigma table. The message is read from
                 // the "refusal" widget's labels, not from a field error.
                 const auto &row = t.state().rows()[0];
                 row->lab->setText(v);
                 row->group->setText("-100");
                 row->cv->setText("2");
                 row->tea->setText("10");
             },
             [](BiasTeSigmaTab &t) { return labelsOf(t.findChild<QWidget *>("refusal")); });
     },
     "-90", "1e308", "1e308"},
};

class OutOfRange : public ::testing::Test, public RecordsFixture {
protected:
    // Signs in before each test, so save and print are attempted as the admin and refused only for
    // the values.
    OutOfRange() { signInAdmin(); }
};

} // namespace

TEST_F(OutOfRange, NoToolShowsJudgesSavesOrPrintsValuesTooLargeForItsArithmetic)
{
    // One tab per case is filled first with sound values and then with too-large ones, so the
    // check also covers results going away.
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.tooLarge.toStdString());
        OpenTool o = c.open();
        o.tab->show();

        o.fill(c.sound);
        EXPECT_FALSE(o.message().contains(QStringLiteral("خارج از محدوده")));
        EXPECT_FALSE(shownResults(o.tab.get()).isEmpty());
        // A report exists for the sound values, so its later absence comes from the overflow.
        ASSERT_TRUE(o.records->hooks().buildReport());

        o.fill(c.tooLarge);
        // The value is quoted, as an unreadable piece is.
        EXPECT_TRUE(o.message().contains(QStringLiteral("«") + nameSpan(c.quoted) + QStringLiteral("»")))
            << o.message().toStdString();
        EXPECT_TRUE(o.message().contains(QStringLiteral("خارج از محدوده"))) << o.message().toStdString();
        EXPECT_EQ(shownResults(o.tab.get()), QStringList());
        // The column's results part is left with no direct child widgets.
        EXPECT_TRUE(o.tab->column()->resultsPart()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
        EXPECT_FALSE(o.records->hooks().buildReport());

        // The refusal gives its real reason, not a want of data.
        runSync(o.records->saveRecord());
        // The snack after saving names the quoted value.
        EXPECT_TRUE(services.lastSnack().contains(nameSpan(c.quoted))) << services.lastSnack().toStdString();
        // No row is stored under the case's tool key.
        EXPECT_TRUE(rows(c.tool).empty());
        runSync(o.records->printRecord());
        EXPECT_TRUE(services.lastSnack().contains(nameSpan(c.quoted))) << services.lastSnack().toStdString();
        // No PDF was made and no printer job was added.
        EXPECT_TRUE(services.pdfCalls.empty());
        EXPECT_TRUE(printer.jobs.isEmpty());
    }
}
