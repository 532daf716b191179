#include "core/widgets/text_field.h"
#include "features/validation/charts/validation_chart_canvas.h"
#include "features/validation/tools/cell_lin_tab.h"
#include "core/utils/numbers.h"
#include "features/validation/tools/linearity_tab.h"
#include "features/validation/tools/tool_pieces.h"
#include "support/ui_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qc;
using namespace qc::test;

namespace {

// Puts the text on the clipboard and pastes it into the field, as a user pasting a column.
void paste(DataField *field, const QString &text)
{
    QApplication::clipboard()->setText(text);
    field->edit()->setFocus();
    field->edit()->paste();
}

QStringList rowCells(QWidget *tab, int row)
{
    QStringList cells;
    auto *r = tab->findChild<QWidget *>(QStringLiteral("row-%1").arg(row));
    if (!r)
        return cells;
    for (QLabel *l : r->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (l->objectName() != QStringLiteral("verdict"))
            cells << l->text();
    }
    return cells;
}

std::optional<bool> rowVerdict(QWidget *tab, int row)
{
    auto *r = tab->findChild<QWidget *>(QStringLiteral("row-%1").arg(row));
    QLabel *icon = r ? r->findChild<QLabel *>(QStringLiteral("verdict")) : nullptr;
    if (!icon || !icon->property("ok").isValid())
        return std::nullopt;
    return icon->property("ok").toBool();
}

QString limitText(QWidget *tab)
{
    auto *l = tab->findChild<QLabel *>(QStringLiteral("limit"));
    return l ? l->text() : QStringLiteral("<none>");
}

int rowCount(QWidget *tab)
{
    int n = 0;
    while (tab->findChild<QWidget *>(QStringLiteral("row-%1").arg(n + 1)))
        ++n;
    return n;
}

const QString kLinearityLines = "0 40\n50 97\n100 155\n200 330 999\n300 420\n400 500\n7";
const QString kTubes = "0.1 0.01 0.1\n6.1 5.9 6.0\n\n12.2 11.9 12.1\n18.5 18.3 18.4\n23.9 23.8 23.9";

class Linearity : public ::testing::Test {
protected:
    UiFixture f;
};

} // namespace

TEST_F(Linearity, MixesAreJudgedAndTheLimitIsTheLeadingRun)
{
    LinearityTab tab;
    tab.show();
    paste(tab.state().dataController(), kLinearityLines);
    ASSERT_EQ(rowCount(&tab), 6);  // "7" has one number only
    EXPECT_EQ(rowCells(&tab, 4), (QStringList{"4", "270.0", "330.0", "26.22", "122.2"}));
    EXPECT_EQ(rowVerdict(&tab, 4), false);
    EXPECT_EQ(rowVerdict(&tab, 6), true);
    EXPECT_EQ(limitText(&tab), QStringLiteral("حد بالای خطی‌بودن: 155.0"));
    EXPECT_EQ(tab.state().dataController()->error(), QStringLiteral("1 خط کمتر از دو عدد دارد و در محاسبه نیامد."));

    const std::optional<ToolReport> report = tab.state().buildReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->accepted, false);
    EXPECT_EQ(report->headline, QStringLiteral("حد بالای خطی: 155.0"));
    EXPECT_EQ(report->verdict, QStringLiteral("حد بالای خطی‌بودن: 155.0 — 4 از 6 نقطه قابل قبول"));
    ASSERT_EQ(report->tables.size(), 1);
    EXPECT_EQ(report->tables[0].rows[3], (QStringList{"4", "200", "270.0", "330.0", "26.22", "122.2", QStringLiteral("مردود")}));
    EXPECT_EQ(report->params[2], qMakePair(QStringLiteral("حجم کل (میکرولیتر)"), QStringLiteral("400")));
}

TEST_F(Linearity, OnePassingPointIsLinearOverTheWholeRange)
{
    const std::optional<ToolReport> report =
        LinearityTabState::reportFor({"500", "40", "400", "2", "8", "100 155"});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->accepted, true);
    EXPECT_EQ(report->headline, QStringLiteral("خطی در کل بازه (تا 155.0)"));
    EXPECT_EQ(report->verdict, QStringLiteral("همه‌ی نقاط قابل قبول‌اند؛ روش در کل بازه‌ی آزمون‌شده (تا 155.0) خطی است"));
}

TEST_F(Linearity, ATotalVolumeThatIsNotAboveZeroJudgesNothing)
{
    for (const char *volume : {"abc", "0", "-400", ""}) {
        LinearityTab tab;
        tab.state().dataController()->setText(kLinearityLines);
        tab.state().volumeController()->setText(volume);
        // Letters are said as such; a number that is not above 0, or none, as the volume's rule.
        EXPECT_EQ(tab.state().volumeController()->error(), std::string(volume) == "abc"
                                                               ? Numbers::notANumberMessage("abc")
                                                               : QStringLiteral("حجم کل باید عددی بزرگ‌تر از صفر باشد"))
            << volume;
        EXPECT_FALSE(tab.findChild<QWidget *>("resultsCard")) << volume;
        EXPECT_FALSE(tab.state().buildReport()) << volume;
    }
}

TEST_F(Linearity, AnEmptyParameterTakesItsDefaultAndLettersRefuse)
{
    LinearityTab tab;
    tab.state().applyPayload({{"high", "500"}, {"low", "40"}, {"vol", "400"}, {"cv", "2"}, {"data", "100 155"}});
    EXPECT_EQ(tab.state().teaController()->text(), QString());
    EXPECT_EQ(tab.state().teaController()->error(), QString());
    EXPECT_EQ(tab.state().highController()->error(), QString());
    // TEa 0: the point with TE 4 fails.
    EXPECT_EQ(tab.state().calc().acceptedCount(), 0);
    EXPECT_EQ(tab.state().buildReport()->accepted, false);
    // Letters are no default: the field says so and nothing is judged from it.
    tab.state().teaController()->setText("x5");
    EXPECT_EQ(tab.state().teaController()->error(), Numbers::notANumberMessage("x5"));
    EXPECT_FALSE(tab.state().buildReport());
    tab.state().teaController()->setText(QString());
    EXPECT_EQ(tab.state().payload().dump(), R"({"high":"500","low":"40","vol":"400","cv":"2","tea":"","data":"100 155"})");

    // A new entry keeps the parameters and empties the data.
    tab.state().teaController()->setText(" 9 ");
    tab.state().clearInputs();
    EXPECT_EQ(tab.state().teaController()->text(), " 9 ");
    EXPECT_EQ(tab.state().highController()->text(), "500");
    EXPECT_EQ(tab.state().dataController()->text(), QString());
}

TEST_F(Linearity, CellCounterTubesLieOnTheLineBetweenTheReferences)
{
    CellLinTab tab;
    tab.show();
    paste(tab.state().dataController(), kTubes);
    ASSERT_EQ(rowCount(&tab), 5);  // the empty line is no tube
    const QStringList expected{"0.00", "6.00", "12.00", "18.00", "24.00"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rowCells(&tab, i + 1).value(2), expected[i]) << i;
    EXPECT_EQ(rowCells(&tab, 1).value(0), QStringLiteral("1 (خط صفر)"));
    // The largest tube mean, not the last reference.
    EXPECT_EQ(limitText(&tab), QStringLiteral("حد بالای خطی‌بودن: 23.87"));
    std::optional<ToolReport> report = tab.state().buildReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->accepted, true);
    EXPECT_EQ(report->tables[0].rows[0].last(), QStringLiteral("قبول (خط صفر)"));

    tab.state().dataController()->setText(QString(kTubes).replace("12.2 11.9 12.1", "13.2 13.0 13.1"));
    EXPECT_EQ(limitText(&tab), QStringLiteral("حد بالای خطی‌بودن: 6.00"));
    EXPECT_EQ(rowVerdict(&tab, 3), false);
    report = tab.state().buildReport();
    EXPECT_EQ(report->accepted, false);
    EXPECT_EQ(report->verdict, QStringLiteral("حد بالای خطی‌بودن: 6.00 — 4 از 5 لوله قابل قبول"));
    EXPECT_EQ(report->headline, QStringLiteral("حد بالای خطی: 6.00"));
}

TEST_F(Linearity, CellCounterFallbacksAndPayload)
{
    CellLinTab tab;
    tab.state().applyPayload({{"ref1", "0"}, {"refLast", "24"}, {"data", "1 2\nx 6"}});
    // An empty allowed bias is 5.
    EXPECT_EQ(tab.state().biasController()->error(), QString());
    EXPECT_EQ(tab.state().dataController()->error(), Numbers::notANumberMessage("x"));
    EXPECT_EQ(tab.state().calc().tubes.size(), 2);
    EXPECT_EQ(tab.state().payload().dump(), R"({"ref1":"0","refLast":"24","bias":"","data":"1 2\nx 6"})");
    EXPECT_FALSE(CellLinTabState::reportFor({"0", "24", "5", "  \nabc"}));
}

namespace {

// What the results table of a tab shows: every row's cells and verdict, and the headline.
struct Shown {
    QList<QStringList> cells;
    QList<std::optional<bool>> verdicts;
    QString limit;
    bool operator==(const Shown &) const = default;
};

Shown shownBy(QWidget *tab)
{
    Shown s;
    for (int row = 1; row <= rowCount(tab); ++row) {
        s.cells << rowCells(tab, row);
        s.verdicts << rowVerdict(tab, row);
    }
    s.limit = limitText(tab);
    return s;
}

QImage resultsImage(QWidget *tab)
{
    return settledImage(tab, QStringLiteral("resultsCard"));
}

} // namespace

// The table a tab keeps and updates change by change shows, and paints, what a table made at
// once from the final text shows: rows that grow, shrink, change their numbers and verdicts,
// and results that go and come back.
TEST_F(Linearity, AKeptTableShowsWhatAFreshOneShows)
{
    const QStringList steps{
        kLinearityLines,
        kLinearityLines + "\n450 560",                         // a row more
        QString(kLinearityLines).replace("200 330 999", "200 270"),  // a verdict turns
        "0 40\n50 97",                                        // fewer rows
        "",                                                   // no results at all
        "0 40\n50 97\n100 155\n7 8 9",
        QString(kLinearityLines).replace("0 40", "0 41"),
    };
    LinearityTab kept;
    kept.resize(900, 700);
    kept.show();
    for (const QString &text : steps) {
        kept.state().dataController()->setText(text);
        LinearityTab fresh;
        fresh.resize(900, 700);
        fresh.show();
        fresh.state().dataController()->setText(text);
        EXPECT_EQ(shownBy(&kept), shownBy(&fresh)) << text.toStdString();
        EXPECT_TRUE(resultsImage(&kept) == resultsImage(&fresh)) << text.toStdString();
    }

    // A change of one line leaves the widgets of the other rows as they were.
    QWidget *first = kept.findChild<QWidget *>(QStringLiteral("row-1"));
    kept.state().dataController()->setText(QString(kLinearityLines).replace("0 41", "0 40").replace("400 500", "400 501"));
    EXPECT_EQ(kept.findChild<QWidget *>(QStringLiteral("row-1")), first);
    EXPECT_EQ(rowCells(&kept, 6).value(2), "501.0");
}

// What the screen holds (not a fresh rendering): the window as last painted.
QImage onScreen(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // No blinking text cursor in either picture.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).toImage();
}

// A parameter changes every row's numbers and verdicts at once, in rows in view and out of it:
// the kept table then shows and paints, on the screen too, what a table made at once from the
// final inputs shows, also once rows that were out of view are scrolled into it.
TEST_F(Linearity, AParameterChangeReachesEveryRowOnScreen)
{
    QString data;
    for (int i = 0; i < 160; ++i)
        data += QStringLiteral("%1 %2\n").arg(2.5 * i).arg(40 + 1.15 * 2.5 * i + (i % 7) - 3);
    struct Step {
        const char *field;
        QString text;
    };
    const QList<Step> steps{{"cvField", "25"}, {"teaField", "3"}, {"volumeField", "4005"}, {"cvField", "2"},
                            {"highField", "5000"}, {"lowField", "4"}};
    const auto settle = [](LinearityTab &tab) {
        auto *canvas = tab.findChild<ValidationChartCanvas *>();
        EXPECT_TRUE(waitUntil([&] { return !canvas || !canvas->isAnimating(); }));
    };
    const auto scrollTo = [](LinearityTab &tab, double at) {
        QScrollBar *bar = tab.column()->scrollArea()->verticalScrollBar();
        bar->setValue(int(bar->maximum() * at));
    };
    LinearityTab kept;
    kept.resize(900, 700);
    kept.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept));
    kept.state().dataController()->setText(data);
    for (const Step &step : steps) {
        // Seen from the top, then deep in the table: the rows out of view change unseen.
        scrollTo(kept, 0.0);
        onScreen(&kept);
        kept.findChild<TextField *>(step.field)->setText(step.text);
        settle(kept);
        LinearityTab fresh;
        fresh.resize(900, 700);
        fresh.state().applyPayload(kept.state().payload());
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        settle(fresh);
        EXPECT_EQ(shownBy(&kept), shownBy(&fresh)) << step.field;
        EXPECT_TRUE(resultsImage(&kept) == resultsImage(&fresh)) << step.field;
        for (double at : {0.0, 0.45, 0.8}) {
            scrollTo(kept, at);
            scrollTo(fresh, at);
            EXPECT_TRUE(onScreen(&kept) == onScreen(&fresh)) << step.field << " at " << at;
        }
    }
}

TEST_F(Linearity, AKeptCellCounterTableShowsWhatAFreshOneShows)
{
    CellLinTab kept;
    kept.resize(900, 700);
    kept.show();
    for (const QString &text : {kTubes, QString(kTubes).replace("12.2 11.9 12.1", "13.2 13.0 13.1"),
                                QStringLiteral("0.1 0.1\n6 6"), QString(), kTubes}) {
        kept.state().dataController()->setText(text);
        CellLinTab fresh;
        fresh.resize(900, 700);
        fresh.show();
        fresh.state().dataController()->setText(text);
        EXPECT_EQ(shownBy(&kept), shownBy(&fresh)) << text.toStdString();
        EXPECT_TRUE(resultsImage(&kept) == resultsImage(&fresh)) << text.toStdString();
    }
}

TEST_F(Linearity, TheChartIsKeptAndAnimatesToEachChange)
{
    // Each tab of the kind: its data text, a change of it, and a change that leaves too little to draw.
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
        std::function<void(QWidget *, const QString &)> setData;
        QString first, second, tooLittle;
    };
    const Case cases[] = {
        {"linearity", [] { return new LinearityTab; },
         [](QWidget *t, const QString &d) { static_cast<LinearityTab *>(t)->state().dataController()->setText(d); },
         "0 40\n50 97\n100 155", "0 40\n50 97\n100 160\n200 330", "0 40"},
        {"cell counter", [] { return new CellLinTab; },
         [](QWidget *t, const QString &d) { static_cast<CellLinTab *>(t)->state().dataController()->setText(d); },
         kTubes, QString(kTubes).replace("18.5 18.3 18.4", "19.5 19.3 19.4"), "0.1 0.01 0.1"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> tab(c.make());
        tab->resize(900, 700);
        tab->show();
        c.setData(tab.get(), c.first);
        QPointer<ValidationChartCanvas> canvas = tab->findChild<ValidationChartCanvas *>();
        ASSERT_TRUE(canvas) << c.name;
        EXPECT_TRUE(waitUntil([&] { return !canvas->isAnimating(); })) << c.name;
        const ValidationChartModel before = canvas->model();

        c.setData(tab.get(), c.second);
        // The same chart, handed the new data, moving to it.
        ASSERT_TRUE(canvas) << c.name;
        EXPECT_EQ(tab->findChild<ValidationChartCanvas *>(), canvas.data()) << c.name;
        EXPECT_TRUE(canvas->isAnimating()) << c.name;
        EXPECT_NE(canvas->model().data(), before.data()) << c.name;
        EXPECT_TRUE(waitUntil([&] { return canvas && canvas->isVisible(); })) << c.name;
        EXPECT_TRUE(waitUntil([&] { return !canvas->isAnimating(); })) << c.name;

        // Too little to draw: the card keeps its title and no chart.
        c.setData(tab.get(), c.tooLittle);
        EXPECT_TRUE(waitUntil([&] {
            for (auto *w : tab->findChildren<ValidationChartCanvas *>())
                if (w->isVisibleTo(tab.get()))
                    return false;
            return true;
        })) << c.name;
    }
}
