#include "core/charts/chart_paint.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "features/validation/tools/bias_te_sigma_tab.h"
#include "features/validation/charts/sigma_bar_chart.h"
#include "features/validation/tools/tool_pieces.h"
#include "support/geometry_checks.h"
#include "support/reading_order.h"
#include "validation/records/records_fixture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace qc;
using namespace qc::test;

namespace {

using Rows = QList<BiasTeSigmaTabState::RowTexts>;

class SigmaTool : public ::testing::Test, public RecordsFixture {
protected:
    void type(BiasTeSigmaTab &tab, int row, const QStringList &texts)
    {
        const QList<TextField *> fields = tab.state().rows()[row]->all();
        for (int i = 0; i < texts.size(); ++i)
            fields[i]->edit()->setText(texts[i]);
    }
};

} // namespace

TEST_F(SigmaTool, ParseLabNumber)
{
    struct Case {
        QString text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {QStringLiteral("۱۲٫۵"), 12.5}, {QStringLiteral("٤٫٥"), 4.5}, {QStringLiteral("−۳"), -3},
        {" 7 ", 7},                    {"12,5", std::nullopt},        {"inf", std::nullopt},
        {"1e400", std::nullopt},       {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseLabNumber(c.text), c.value) << c.text.toStdString();
}

TEST_F(SigmaTool, RowsAreJudgedOneByOne)
{
    struct Case {
        const char *lab, *group, *cv, *tea;
        double bias, te;
        bool accepted;
        const char *sigma;
        SigmaTier tier;
    };
    const Case cases[] = {
        {"104", "100", "3", "10", 4, 10, true, "2.0", SigmaTier::unacceptable},  // TE equal to TEa
        {"100", "100", "2", "12", 0, 4, true, "6.0", SigmaTier::excellent},
        {"100", "100", "2", "10", 0, 4, true, "5.0", SigmaTier::good},
        {"100", "100", "2", "8", 0, 4, true, "4.0", SigmaTier::moderate},
        {"100", "100", "2", "6", 0, 4, true, "3.0", SigmaTier::poor},
        {"101", "100", "4", "10", 1, 9, true, "2.3", SigmaTier::unacceptable},  // 2.25
        {"5", "-10", "2", "10", 150, 154, false, "-70.0", SigmaTier::unacceptable},  // divided by |group|
        {"0", "50", "2", "10", 100, 104, false, "-45.0", SigmaTier::unacceptable},
    };
    for (const Case &c : cases) {
        const BiasTeSigmaCalc r = BiasTeSigmaTabState::calc(Rows{{"T", c.lab, c.group, c.cv, c.tea}});
        ASSERT_EQ(r.items.size(), 1) << c.lab << " " << c.group;
        const BiasTeSigmaItem &it = r.items[0];
        EXPECT_NEAR(it.result.bias, c.bias, 1e-9) << c.lab;
        EXPECT_NEAR(it.result.te, c.te, 1e-9) << c.lab;
        EXPECT_EQ(it.result.te <= it.tea, c.accepted) << c.lab;
        EXPECT_EQ(BiasTeSigmaTabState::sigmaText(it.result.sigma, false), c.sigma) << c.lab;
        EXPECT_EQ(sigmaTier::forSigma(it.result.sigma), c.tier) << c.lab;
    }
    const std::optional<ToolReport> negative = BiasTeSigmaTabState::reportFor(Rows{{"T", "5", "-10", "2", "10"}});
    EXPECT_EQ(negative->tables[0].rows[0].value(6), QStringLiteral("\u200E-70.0"));
    EXPECT_EQ(negative->tables[0].rows[0].value(5), QStringLiteral("بیش از حد مجاز"));
}

TEST_F(SigmaTool, Messages)
{
    const BiasTeSigmaCalc c = BiasTeSigmaTabState::calc(Rows{
        {"Glu", "96", "0", "2", "10"},
        {"", "", "", "", ""},
        {"", "96", "92", "0", "0"},
        {"Alb", "", "", "", ""},
        {"", "96", "92", "2", "-1"},
        {"Tiny", "1", "1e-320", "2", "10"},
        {"", "96", "92", "2", "10"},
        {"Na", "", "12,5", "2", "x"},
    });
    EXPECT_EQ(c.messages, (QStringList{QStringLiteral("ردیف 1: میانگین گروه نمی‌تواند صفر باشد."),
                                       QStringLiteral("ردیف 3: CV آزمایشگاه باید بزرگ‌تر از صفر باشد."),
                                       QStringLiteral("ردیف 4: نتیجه آزمایشگاه، میانگین گروه، CV آزمایشگاه، TEa مجاز تست وارد نشده است."),
                                       QStringLiteral("ردیف 5: TEa مجاز تست باید بزرگ‌تر از صفر باشد."),
                                       // A value typed out of range, or not a number, is said with
                                       // the row, the field and the piece, before what is missing,
                                       // and refuses the report.
                                       QStringLiteral("ردیف 6، میانگین گروه: ") + Numbers::outOfRangeMessage("1e-320"),
                                       QStringLiteral("ردیف 8، میانگین گروه: ") + Numbers::notANumberMessage("12,5")}));
    ASSERT_EQ(c.items.size(), 1);
    EXPECT_EQ(c.items[0].name, QStringLiteral("تست 7"));
    EXPECT_EQ(c.items[0].index, 1);
    EXPECT_TRUE(c.outOfRange);
    EXPECT_EQ(c.refusal, c.messages[4]);
    EXPECT_EQ(c.refusedRow, 5);
    EXPECT_EQ(c.refusedField, 2);
    EXPECT_EQ(c.refusedFields, (QList<QPair<int, int>>{{5, 2}, {7, 2}}));
    EXPECT_EQ(c.refusals, (QStringList{c.messages[4], c.messages[5]}));
    EXPECT_EQ(c.outOfRangeMessages, QStringList{c.messages[4]});

    const BiasTeSigmaCalc named = BiasTeSigmaTabState::calc(Rows{{"A", "1", "1", "1", "1"}, {}, {"", "1", "1", "1", "1"}});
    ASSERT_EQ(named.items.size(), 2);
    EXPECT_EQ(named.items[1].name, QStringLiteral("تست 3"));
    EXPECT_EQ(named.items[1].index, 2);
}

TEST_F(SigmaTool, ARefusedValueIsNamedQuotedMarkedAndBroughtIntoView)
{
    // Out of range gets what not a number gets: the row, the field and the piece named, the
    // field marked, sentences apart, and a save that names it and brings the field into view.
    struct Case {
        const char *what;
        QString tea;
        QString message;  // the line under the rows
    };
    const Case cases[] = {
        {"out of range", "1e300",
         QStringLiteral("ردیف 2، TEa مجاز تست: «1e300» خارج از محدوده\u200cی قابل پذیرش است. تا این مقدار اصلاح نشود، "
                        "هیچ ردیفی در نتایج نمی\u200cآید.")},
        {"not a number", "x5",
         QStringLiteral("ردیف 2، TEa مجاز تست: «x5» عدد نیست؛ عددها را با ارقام لاتین و نقطه\u200cی اعشار بنویسید. "
                        "این ردیف در نتایج نمی\u200cآید.")},
    };
    signInAdmin();
    BiasTeSigmaTab tab;
    tab.resize(1000, 500);
    tab.show();
    type(tab, 0, {"Glucose", "96.4", "92.1", "2.3", "10"});
    tab.state().addRow();
    QTest::qWait(50);  // the new row takes the focus after the next frame
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        type(tab, 1, {"ALT", "48", "40", "5", c.tea});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList lines;
        for (QWidget *w : tab.findChildren<QWidget *>(QStringLiteral("refusal")))
            for (QLabel *l : w->findChildren<QLabel *>())
                if (!l->text().isEmpty())  // the icon's
                    lines << withoutDirectionMarks(l->text());
        EXPECT_EQ(lines, QStringList{c.message});
        const auto &row = tab.state().rows()[1];
        EXPECT_TRUE(row->tea->isMarked());
        EXPECT_FALSE(row->cv->isMarked());
        EXPECT_FALSE(tab.state().rows()[0]->tea->isMarked());

        tab.state().rows()[0]->name->edit()->setFocus();
        runSync(tab.state().records()->saveRecord());
        EXPECT_TRUE(rows("bias_te_sigma").empty());
        EXPECT_TRUE(withoutDirectionMarks(services.lastSnack()).startsWith(QStringLiteral("ردیف 2، TEa مجاز تست: «") + c.tea + "»"))
            << services.lastSnack().toStdString();
        EXPECT_TRUE(waitUntil([&] { return tab.focusWidget() == row->tea->edit(); }));
    }
    type(tab, 1, {"ALT", "48", "40", "5", "20"});
    EXPECT_FALSE(tab.state().rows()[1]->tea->isMarked());
}

TEST_F(SigmaTool, ChartModel)
{
    SigmaBarModel m = SigmaBarModel::build({"a", "b"}, {2.4, 7.8});
    EXPECT_EQ(m.yMin, 0);
    EXPECT_EQ(m.yMax, 9);
    EXPECT_FALSE(m.zeroLine);
    m = SigmaBarModel::build({"a", "b"}, {-1.2, 7.8});
    EXPECT_EQ(m.yMin, -3);
    EXPECT_EQ(m.yMax, 9);
    EXPECT_TRUE(m.zeroLine);
    EXPECT_EQ(SigmaBarModel::shortName("0123456789"), "0123456789");
    EXPECT_EQ(SigmaBarModel::shortName("0123456789A"), QStringLiteral("012345678…"));
    EXPECT_EQ(m.tooltip(0), QStringLiteral("a\nσ=-1.2"));
    EXPECT_TRUE(SigmaBarModel::build({}, {}).empty());
}

TEST_F(SigmaTool, RowsAddRemoveAndReturnFocus)
{
    BiasTeSigmaTab tab;
    tab.show();
    ASSERT_EQ(tab.state().rows().size(), 1);
    QPointer<QWidget> first = tab.findChild<QWidget *>("bts-row-0");
    ASSERT_TRUE(first);
    first->findChild<QPushButton *>("remove")->click();
    ASSERT_EQ(tab.state().rows().size(), 1);
    EXPECT_EQ(tab.state().rows()[0]->id, 1);
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); }));

    tab.state().rows()[0]->tea->edit()->setFocus();
    QTest::keyClick(tab.state().rows()[0]->tea->edit(), Qt::Key_Return);
    ASSERT_EQ(tab.state().rows().size(), 2);
    EXPECT_TRUE(waitUntil([&] { return tab.focusWidget() == tab.state().rows()[1]->name->edit(); }));
    // Return in a row that is not the last only moves on.
    QTest::keyClick(tab.state().rows()[0]->tea->edit(), Qt::Key_Return);
    EXPECT_EQ(tab.state().rows().size(), 2);
    EXPECT_EQ(tab.focusWidget(), tab.state().rows()[1]->name->edit());
    QTest::keyClick(tab.state().rows()[1]->name->edit(), Qt::Key_Return);
    EXPECT_EQ(tab.focusWidget(), tab.state().rows()[1]->lab->edit());
    tab.findChild<QPushButton *>("addRow")->click();
    EXPECT_EQ(tab.state().rows().size(), 3);
    EXPECT_EQ(tab.state().rows()[2]->id, 3);
}

TEST_F(SigmaTool, SaveLoadAndTheSummary)
{
    signInAdmin();
    BiasTeSigmaTab tab;
    tab.show();
    type(tab, 0, {"Glucose", "96.4", "92.1", "2.3", "10"});
    tab.state().addRow();
    type(tab, 1, {"Cholesterol", "198", "200", "1.5", "10"});
    tab.state().addRow();
    type(tab, 2, {"ALT", "48", "40", "5", "20"});
    tab.state().addRow();  // left blank: not stored
    const std::optional<ToolReport> report = tab.state().buildReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->headline, QStringLiteral("3 تست • 2 قابل قبول"));
    EXPECT_EQ(report->results[3].second, QStringLiteral("ALT: 0.0"));
    EXPECT_EQ(report->accepted, false);
    EXPECT_TRUE(tab.findChild<QWidget *>("sigmaBarChart"));

    runSync(tab.state().records()->saveRecord());
    ASSERT_EQ(rows("bias_te_sigma").size(), 1u);
    const QString payload = rows("bias_te_sigma")[0].value("payload").toString();
    EXPECT_TRUE(payload.startsWith(R"({"rows":[{"name":"Glucose","lab":"96.4","group":"92.1","cv":"2.3","tea":"10"},)"));
    EXPECT_EQ(payload.count("name"), 3);

    tab.state().records()->newRecord();
    EXPECT_EQ(tab.state().rows().size(), 1);
    EXPECT_FALSE(tab.state().buildReport());
    ASSERT_TRUE(tab.state().records()->loadRecord(tab.state().records()->records().front()));
    ASSERT_EQ(tab.state().rows().size(), 3);
    EXPECT_EQ(tab.state().rows()[2]->name->text(), "ALT");
    EXPECT_EQ(tab.state().buildReport()->results, report->results);

    tab.state().applyPayload(OrderedJson::parse(R"({"rows":[5,{"lab":12}]})"));
    ASSERT_EQ(tab.state().rows().size(), 1);
    EXPECT_EQ(tab.state().rows()[0]->lab->text(), "12");
    tab.state().applyPayload(OrderedJson::parse(R"({"rows":"x"})"));
    EXPECT_EQ(tab.state().rows().size(), 1);

    tab.state().records()->newRecord();
    type(tab, 0, {"", "", "abc"});
    runSync(tab.state().records()->saveRecord());
    EXPECT_EQ(services.lastSnack(), QStringLiteral("ردیف 1، میانگین گروه: ") + Numbers::notANumberMessage("abc"));
    EXPECT_EQ(rows("bias_te_sigma").size(), 1u);
    runSync(tab.state().records()->printRecord());
    EXPECT_TRUE(printer.jobs.isEmpty());
    type(tab, 0, {"A", "1", "1", "1", "1"});
    runSync(tab.state().records()->printRecord());
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].name, "bias_te_sigma_report");
}

// Whatever the range (those of built charts and those an animation passes through) and the
// width, the labels of the lines at 6 and 3 stand beside the plot, where no bar can be: whole
// inside the widget, apart, "Sigma 6" over "Sigma 3", each centred on its line while the lines
// leave room for that.
TEST_F(SigmaTool, ReferenceLabelsStandBesideThePlotApartAndInOrder)
{
    const QSizeF label = SigmaBarModel::refLabelSize();
    QList<QPair<double, double>> ranges;
    const double lows[] = {0, -0.5, -1, -2, -3, -4, -6, -9, -13, -20, -35, -60, -71, -100, -180, -300, -501, -1000, -5000};
    const double highs[] = {6.5, 7, 7.5, 8, 9, 10, 12, 15, 20, 30, 45, 70, 100, 121, 200, 400, 501, 1000, 5000};
    for (double lo : lows)
        for (double hi : highs)
            ranges.append({lo, hi});
    for (const auto &[lo, hi] : ranges) {
        SigmaBarModel m = SigmaBarModel::build({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {hi - 1, 4, lo + 1});
        m.yMin = lo;
        m.yMax = hi;
        m.zeroLine = lo < 0;
        for (const QSizeF size : {QSizeF(900, 260), QSizeF(360, 260), QSizeF(200, 260)}) {
            const QRectF plot = SigmaBarModel::plotRect(size);
            const std::vector<SigmaBarModel::RefLabel> refs = m.refLabels(size, label);
            const std::string where = "range " + std::to_string(lo) + ".." + std::to_string(hi) + " width " +
                                      std::to_string(size.width());
            ASSERT_EQ(refs.size(), 2u) << where;
            for (const SigmaBarModel::RefLabel &r : refs) {
                EXPECT_EQ(r.box.size(), label) << where;
                EXPECT_TRUE(QRectF(QPointF(0, 0), size).contains(r.box)) << where << " " << r.value;
                EXPECT_GT(r.box.left(), plot.right()) << where << " " << r.value;
                for (int i = 0; i < int(m.sigmas.size()); ++i)
                    EXPECT_FALSE(r.box.intersects(m.barRect(i, plot))) << where << " label " << r.value << " bar " << i;
            }
            EXPECT_FALSE(refs[0].box.intersects(refs[1].box)) << where;
            EXPECT_LT(refs[0].box.top(), refs[1].box.top()) << where;
            const double six = m.yToPixel(6, plot), three = m.yToPixel(3, plot);
            if (three - six >= label.height() + 2) {
                EXPECT_NEAR(refs[0].box.center().y(), six, 1e-9) << where;
                EXPECT_NEAR(refs[1].box.center().y(), three, 1e-9) << where;
            }
        }
    }
    // A range above 3 has the one line at 6.
    EXPECT_EQ(SigmaBarModel::build({QStringLiteral("a")}, {12}).refLabels(QSizeF(900, 260), label).size(), 2u);
    SigmaBarModel high = SigmaBarModel::build({QStringLiteral("a")}, {12});
    high.yMin = 4;
    EXPECT_EQ(high.refLabels(QSizeF(900, 260), label).size(), 1u);
}

// A negative sigma or bias in the results table keeps its minus at its left.
TEST_F(SigmaTool, NegativeNumbersOfTheTableReadWithTheirMinusFirst)
{
    BiasTeSigmaTab tab;
    tab.resize(1000, 700);
    tab.show();
    type(tab, 0, {"Glucose", "5", "-10", "2", "10"});
    ASSERT_TRUE(waitUntil([&] { return tab.findChild<QWidget *>(QStringLiteral("sigmaTable")) != nullptr; }));
    QStringList shown;
    for (QLabel *cell : tab.findChild<QWidget *>(QStringLiteral("sigmaTable"))->findChildren<QLabel *>(QStringLiteral("cell")))
        shown << cell->text();
    bool sawSigma = false;
    for (const QString &text : shown) {
        if (withoutDirectionMarks(text) != QLatin1String("-70.0"))
            continue;
        sawSigma = true;
        // The cell holds no letter: it is laid out in the row's right-to-left direction.
        EXPECT_TRUE(test::readsInOrder(text, {QStringLiteral("-"), QStringLiteral("70.0")}, false, Qt::RightToLeft));
    }
    EXPECT_TRUE(sawSigma) << shown.join(QLatin1Char('|')).toStdString();
}

TEST_F(SigmaTool, TheBarChartIsKeptAndAnimatesToEachChange)
{
    BiasTeSigmaTab tab;
    tab.resize(1000, 700);
    tab.show();
    type(tab, 0, {"Glucose", "96.4", "92.1", "2.3", "10"});
    QPointer<SigmaBarChart> chart = tab.findChild<SigmaBarChart *>();
    ASSERT_TRUE(chart);
    EXPECT_TRUE(waitUntil([&] { return !chart->isAnimating(); }));
    const double before = chart->model().sigmas.value(0);

    type(tab, 0, {"Glucose", "5", "-10", "2", "10"});
    ASSERT_TRUE(chart);
    EXPECT_EQ(tab.findChild<SigmaBarChart *>(), chart.data());
    EXPECT_TRUE(chart->isAnimating());
    EXPECT_NE(chart->model().sigmas.value(0), before);
    EXPECT_DOUBLE_EQ(chart->model().sigmas.value(0), -70);
    // Part-way: the bar between the old sigma and the new one, coloured as the new one.
    const SigmaBarModel half = SigmaBarModel::interpolate(SigmaBarModel::build({"a"}, {before}),
                                                          SigmaBarModel::build({"a"}, {-70}), 0.5);
    EXPECT_NEAR(half.sigmas[0], (before - 70) / 2, 1e-9);
    EXPECT_TRUE(waitUntil([&] { return !chart->isAnimating(); }));
}

TEST_F(SigmaTool, DeletingARowLeavesThePageWhereItWas)
{
    BiasTeSigmaTab tab;
    tab.resize(1000, 600);
    tab.show();
    tab.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
    type(tab, 0, {"Glucose", "96.4", "92.1", "2.3", "10"});
    for (int r = 1; r < 4; ++r) {
        tab.state().addRow();
        type(tab, r, {QStringLiteral("Test %1").arg(r), "48", "40", "5", "20"});
    }
    // The new rows' name fields take the focus a moment after they are added.
    QTest::qWait(30);
    QScrollBar *bar = tab.column()->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 300; }));
    bar->setValue(120);
    for (int r : {3, 1}) {
        QWidget *editor = tab.state().rows()[r]->editor;
        auto *remove = editor->findChild<QPushButton *>(QStringLiteral("remove"));
        remove->setFocus(Qt::MouseFocusReason);  // a press gives the button the focus
        ASSERT_EQ(tab.focusWidget(), remove) << r;
        QTest::mouseClick(remove, Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(bar->value(), 120) << r;
        // The keyboard focus stays in the rows, on the delete button of the row now in that place.
        QWidget *focus = tab.focusWidget();
        ASSERT_TRUE(focus) << r;
        // The row that now stands in the removed one's place (or, for the last row, the one before it).
        const int heir = std::min<int>(r, int(tab.state().rows().size()) - 1);
        EXPECT_EQ(focus, tab.state().rows()[heir]->editor->findChild<QPushButton *>(QStringLiteral("remove"))) << r;
    }
}

namespace {

OrderedJson sigmaRows(const QList<QStringList> &rows)
{
    OrderedJson out = OrderedJson::array();
    for (const QStringList &r : rows)
        out.push_back({{"name", r[0].toStdString()},
                       {"lab", r[1].toStdString()},
                       {"group", r[2].toStdString()},
                       {"cv", r[3].toStdString()},
                       {"tea", r[4].toStdString()}});
    return OrderedJson{{"rows", out}};
}

// What the results card shows where: every label's text and every badge's text and colour, by
// their places in the card.
QStringList resultsTexts(QWidget *tab)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *card = tab->findChild<QWidget *>(QStringLiteral("resultsCard"));
    if (!card)
        return {};
    QList<std::pair<QRect, QString>> shown;
    for (QWidget *w : card->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(card))
            continue;
        const QRect place(w->mapTo(card, QPoint(0, 0)), w->size());
        if (auto *l = qobject_cast<QLabel *>(w))
            shown.append({place, l->text() + " | " + l->toolTip() + " | " + l->styleSheet()});
        else if (auto *b = qobject_cast<StatusBadge *>(w))
            shown.append({place, b->label() + " | " + b->color().name() + " | " + b->icon()});
    }
    std::sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) {
        return std::pair(a.first.top(), a.first.left()) < std::pair(b.first.top(), b.first.left());
    });
    QStringList out;
    for (const auto &[place, text] : shown)
        out << QStringLiteral("%1,%2 %3x%4 ").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height()) + text;
    return out;
}

} // namespace

// The results a tab keeps and updates change by change show, and paint, what results made at
// once from the final rows show: rows that come and go, numbers, verdicts, tiers and names that
// change, and results that go and come back.
TEST_F(SigmaTool, KeptResultsShowWhatFreshOnesShow)
{
    const QStringList glucose{"Glucose", "96.4", "92.1", "2.3", "10"};
    const QStringList alt{"ALT", "48", "40", "5", "20"};
    const QStringList chol{"Cholesterol", "198", "200", "1.5", "10"};
    const QList<QList<QStringList>> steps{
        {glucose},
        {glucose, alt, chol},                                    // rows more
        {glucose, {"ALT", "41", "40", "5", "20"}, chol},         // a verdict and a tier turn
        {{"", "96.4", "92.1", "2.3", "10"}, alt, chol},          // a name goes: the default one
        {glucose, {"ALT", "48", "0", "5", "20"}, chol},          // a row turns invalid: the rest move up
        {chol},                                                  // fewer rows
        {{"", "", "", "", ""}},                                  // no results at all
        {alt, glucose, {"A very long test name that does not fit its column", "5", "-10", "2", "10"}},
    };
    BiasTeSigmaTab kept;
    kept.resize(1000, 700);
    kept.show();
    for (const QList<QStringList> &rows : steps) {
        kept.state().applyPayload(sigmaRows(rows));
        BiasTeSigmaTab fresh;
        fresh.resize(1000, 700);
        fresh.show();
        fresh.state().applyPayload(sigmaRows(rows));
        const std::string step = sigmaRows(rows).dump();
        EXPECT_EQ(resultsTexts(&kept), resultsTexts(&fresh)) << step;
        EXPECT_TRUE(settledImage(&kept, "resultsCard") == settledImage(&fresh, "resultsCard")) << step;
    }

    // Typing in one row leaves the cells of the other rows as they were.
    auto *table = kept.findChild<QWidget *>(QStringLiteral("sigmaTable"));
    ASSERT_TRUE(table);
    const QList<QLabel *> before = table->findChildren<QLabel *>();
    kept.state().rows()[1]->lab->edit()->setText("97");
    EXPECT_EQ(kept.findChild<QWidget *>(QStringLiteral("sigmaTable")), table);
    EXPECT_EQ(table->findChildren<QLabel *>(), before);
}

// Every text of a row is whole or cut with "…": each field shows its whole label, resting in the
// empty row and floated above a filled one, and a 200-character test name is cut with "…" inside
// its cell of the results table (whole in its tooltip) while the other cells keep their room.
TEST_F(SigmaTool, FieldLabelsAreWholeAndALongNameIsCutInsideItsCell)
{
    const QString name = QStringLiteral("Glucose ") + QString(192, QLatin1Char('g'));
    for (const QSize size : {QSize(1280, 820), QSize(900, 600)}) {
        SCOPED_TRACE(size.width());
        BiasTeSigmaTab tab;
        tab.resize(size);
        tab.show();
        QApplication::processEvents();
        for (TextField *field : tab.state().rows()[0]->all())
            EXPECT_EQ(field->shownLabel(), field->label()) << "empty row: " << field->label().toStdString();
        type(tab, 0, {name, "96.4", "92.1", "2.3", "10"});
        ASSERT_TRUE(waitUntil([&] { return tab.findChild<QWidget *>(QStringLiteral("sigmaTable")) != nullptr; }));
        for (TextField *field : tab.state().rows()[0]->all())
            EXPECT_EQ(field->shownLabel(), field->label()) << "filled row: " << field->label().toStdString();

        auto *table = tab.findChild<QScrollArea *>(QStringLiteral("sigmaTable"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        ElidedLabel *cell = nullptr;
        for (ElidedLabel *l : table->findChildren<ElidedLabel *>())
            if (withoutDirectionMarks(l->fullText()) == name)
                cell = l;
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->isElided());
        EXPECT_TRUE(withoutDirectionMarks(cell->text()).endsWith(QChar(0x2026)));
        EXPECT_EQ(withoutDirectionMarks(cell->toolTip()), name);
        EXPECT_EQ(test::cutOff(cell, table->widget()), std::nullopt);
        EXPECT_FALSE(test::inkAtSideEdges(test::paintedAlone(cell)));
        // The figures beside it keep their cells.
        for (QLabel *figure : table->findChildren<QLabel *>(QStringLiteral("cell")))
            EXPECT_GE(figure->width(), figure->fontMetrics().horizontalAdvance(withoutDirectionMarks(figure->text())))
                << figure->text().toStdString();
    }
}

// The name under each bar and in the bar's tooltip reads by the one rule for a typed name: one
// with a Persian letter from the right whatever letter it begins with, one without from the left.
TEST_F(SigmaTool, BarNamesAndTooltipsReadByTheRuleForTypedNames)
{
    struct Case {
        QString name;
        QStringList shownPieces;  // the short name under the bar, in reading order
        bool rightToLeft;
    };
    const QString longMixed = QStringLiteral("Lipid کنترل سطح دو ") + QString(180, QChar(u'ن'));
    const QList<Case> cases = {
        {QStringLiteral("HDL کلسترول"), {QStringLiteral("HDL"), QStringLiteral("کلستر…")}, true},
        {QStringLiteral("کنترل سرم"), {QStringLiteral("کنترل"), QStringLiteral("سرم")}, true},
        {longMixed, {QStringLiteral("Lipid"), QStringLiteral("کنت…")}, true},
        {QStringLiteral("Glucose 2"), {QStringLiteral("Glucose"), QStringLiteral("2")}, false},
        {QStringLiteral("2024-A کیت"), {QStringLiteral("2024-A"), QStringLiteral("کیت")}, true},
    };
    BiasTeSigmaTab tab;
    tab.resize(1280, 820);
    tab.show();
    for (int i = 0; i < cases.size(); ++i) {
        if (i > 0)
            tab.findChild<QPushButton *>("addRow")->click();
        type(tab, i, {cases[i].name, "96.4", "92.1", "2.3", "10"});
    }
    QPointer<SigmaBarChart> chart = tab.findChild<SigmaBarChart *>();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(waitUntil([&] { return chart->model().names.size() == cases.size(); }));
    const SigmaBarModel &model = chart->model();
    const QFont font = charts::chartFont(11);
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        // The chart paints left to right; the label carries its own direction.
        EXPECT_TRUE(readsInOrder(model.label(i), c.shownPieces, c.rightToLeft, Qt::LeftToRight, charts::chartFont(9)));
        const QList<charts::TooltipLine> lines = charts::tooltipLines(model.tooltip(i), font, 160);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].text, c.name);
        EXPECT_TRUE(readsInOrder(lines[0].text, readingPieces(c.name), c.rightToLeft, lines[0].direction, font));
        EXPECT_TRUE(readsInOrder(lines[1].text, {QStringLiteral("σ="), QStringLiteral("2.3")}, false, lines[1].direction, font));
    }
}

// With many tests the names under the bars stay apart: each is cut with "…" to the room its bar
// leaves it, at the widths the chart has in a wide and in a compact window.
TEST_F(SigmaTool, BarNamesStayApartWithManyTests)
{
    const QStringList names = {"Glucose",     "Urea",      "Creatinine",  "Cholesterol", "Triglyceride",
                               QStringLiteral("HDL کلسترول"), QStringLiteral("کلسترول LDL"), "Uric acid",
                               "Total protein", "Albumin",  "Bilirubin T", "Bilirubin D", "AST", "ALT",
                               "ALP",         "GGT",       "LDH",         "CK"};
    BiasTeSigmaTab tab;
    tab.show();
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            tab.findChild<QPushButton *>("addRow")->click();
        type(tab, i, {names[i], "96.4", "92.1", "2.3", QString::number(10 + i)});
    }
    QPointer<SigmaBarChart> chart = tab.findChild<SigmaBarChart *>();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(waitUntil([&] { return chart->model().names.size() == names.size(); }));
    const QFont font = charts::chartFont(9);
    const QFontMetricsF fm(font);
    for (const int width : {952, 820}) {
        SCOPED_TRACE(width);
        const SigmaBarModel &model = chart->model();
        const QRectF plot = SigmaBarModel::plotRect(QSizeF(width, chart->height()));
        QRectF previous;
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            const QRectF room = model.labelRect(i, plot);
            if (i > 0) {
                EXPECT_LT(previous.right(), room.left());
            }
            previous = room;
            const QString shown = model.fittedLabel(i, plot, font);
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_LE(fm.horizontalAdvance(shown), room.width());
            // Whole, or its beginning with "…" after it.
            const QString plain = withoutDirectionMarks(shown);
            if (plain != SigmaBarModel::shortName(names[i])) {
                ASSERT_TRUE(plain.endsWith(QChar(0x2026))) << plain.toStdString();
                EXPECT_TRUE(names[i].startsWith(plain.chopped(1))) << plain.toStdString();
            }
        }
        // A short name is whole.
        EXPECT_EQ(withoutDirectionMarks(model.fittedLabel(int(names.indexOf("AST")), plot, font)), QStringLiteral("AST"));
    }
}
