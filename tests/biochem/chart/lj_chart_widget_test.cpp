// The chart widget: which parts show, taps, hover and cursor.

#include "features/biochemistry/chart/lj_chart.h"
#include "features/biochemistry/chart/lj_chart_canvas.h"
#include "features/biochemistry/biochem_service.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <cstring>

namespace qc {
namespace {

void sendMouse(QWidget *w, QEvent::Type type, QPointF pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void tap(QWidget *w, QPointF pos)
{
    sendMouse(w, QEvent::MouseButtonPress, pos);
    sendMouse(w, QEvent::MouseButtonRelease, pos);
}

Entry entry(qint64 id, double value, bool notConfirmed = false)
{
    Entry e;
    e.id = id;
    e.value = value;
    e.enteredAt = 1000 * id;
    e.isRejected = notConfirmed;
    return e;
}

LotProfile profile(std::optional<double> mean, std::optional<double> sd)
{
    LotProfile p;
    p.id = 1;
    p.mean = mean;
    p.sd = sd;
    p.isManual = true;
    return p;
}

AnalyteQc evaluated(const std::optional<LotProfile> &p, const std::vector<Entry> &entries)
{
    Analyte a;
    a.id = 1;
    a.name = QStringLiteral("Glu");
    return BiochemService::buildQc(a, p, entries);
}

// Against mean 100 and SD 2, results 11..15: accepted, warning (1:2s), accepted not confirmed,
// rejected not confirmed (1:3s), accepted.
AnalyteQc mixedSeries()
{
    return evaluated(profile(100, 2), {entry(11, 100), entry(12, 104.5), entry(13, 99, true), entry(14, 93, true),
                                       entry(15, 101)});
}

class ChartWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(640, 420);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    }
    LeveyJenningsChart chart;
};

TEST_F(ChartWidget, EmptyModelShowsTheNoticeInsteadOfTheChart)
{
    chart.setQc(evaluated(std::nullopt, {entry(1, 5), entry(2, 5), entry(3, 9, true)}));
    EXPECT_FALSE(chart.canvas()->isVisible());
    EXPECT_TRUE(chart.emptyNotice()->isVisible());
    EXPECT_EQ(chart.emptyNotice()->height(), 260);
    EXPECT_FALSE(chart.flaggedHint()->isVisible());
    EXPECT_FALSE(chart.crossHint()->isVisible());
}

TEST_F(ChartWidget, HintsFollowWhatTheSeriesHolds)
{
    chart.setQc(mixedSeries());
    EXPECT_TRUE(chart.canvas()->isVisible());
    EXPECT_EQ(chart.canvas()->height(), 320);
    EXPECT_FALSE(chart.emptyNotice()->isVisible());
    EXPECT_TRUE(chart.flaggedHint()->isVisible());
    EXPECT_TRUE(chart.crossHint()->isVisible());

    chart.setQc(evaluated(std::nullopt, {entry(1, 100), entry(2, 101)})); // drawn against the statistics
    EXPECT_TRUE(chart.canvas()->isVisible());
    EXPECT_FALSE(chart.flaggedHint()->isVisible());
    EXPECT_FALSE(chart.crossHint()->isVisible());
}

TEST_F(ChartWidget, TapHandsOnFlaggedPointsOnly)
{
    chart.setQc(mixedSeries());
    std::vector<qint64> tapped;
    chart.setOnPointTap([&](const EvaluatedPoint &p) {
        tapped.push_back(p.entry.id);
        chart.setQc(AnalyteQc()); // the panel may rebuild the chart from inside the callback
        chart.setQc(mixedSeries());
    });
    LjChartCanvas *canvas = chart.canvas();
    const QRectF plot = canvas->plotRect();
    const LjChartModel model = canvas->model();

    tap(canvas, model.pointPosition(0, plot)); // accepted circle
    tap(canvas, model.pointPosition(2, plot)); // accepted cross
    EXPECT_TRUE(tapped.empty());
    tap(canvas, model.pointPosition(1, plot) + QPointF(6, 6)); // near the warning circle
    tap(canvas, model.pointPosition(3, plot));                 // rejected cross
    EXPECT_EQ(tapped, (std::vector<qint64>{12, 14}));
}

// A tap only reads the point it hands on: the chart's series still shares its store with the one
// it was given, so the next add extends the chart drawn instead of drawing the whole series again.
TEST_F(ChartWidget, ATapCopiesNothingOfTheSeries)
{
    const AnalyteQc given = mixedSeries();
    chart.setQc(given);
    std::vector<qint64> tapped;
    chart.setOnPointTap([&](const EvaluatedPoint &p) { tapped.push_back(p.entry.id); });
    LjChartCanvas *canvas = chart.canvas();
    tap(canvas, canvas->model().pointPosition(1, canvas->plotRect()));
    ASSERT_EQ(tapped, (std::vector<qint64>{12}));
    EXPECT_TRUE(chart.qc().points.startsWith(given.points) && given.points.startsWith(chart.qc().points));
}

TEST_F(ChartWidget, TheFirstAndLastMarkersStandClearOfTheBorder)
{
    chart.setQc(mixedSeries());
    LjChartCanvas *canvas = chart.canvas();
    const QRectF frame = canvas->frameRect();
    const LjChartModel model = canvas->model();
    const int last = int(model.points().size()) - 1;
    for (int i : {0, last}) {
        const QPointF at = model.pointPosition(i, canvas->plotRect());
        EXPECT_GE(at.x() - frame.left(), LjChartModel::kMarkerReach) << i;
        EXPECT_GE(frame.right() - at.x(), LjChartModel::kMarkerReach) << i;
    }
}

TEST_F(ChartWidget, HoverShowsTheTooltipAndTheHandOverFlaggedPoints)
{
    chart.setQc(mixedSeries());
    LjChartCanvas *canvas = chart.canvas();
    const QRectF plot = canvas->plotRect();

    sendMouse(canvas, QEvent::MouseMove, canvas->model().pointPosition(1, plot));
    EXPECT_EQ(canvas->hovered(), std::vector<int>{1});
    EXPECT_EQ(canvas->cursor().shape(), Qt::PointingHandCursor);

    sendMouse(canvas, QEvent::MouseMove, canvas->model().pointPosition(4, plot));
    EXPECT_EQ(canvas->hovered(), std::vector<int>{4});
    EXPECT_NE(canvas->cursor().shape(), Qt::PointingHandCursor);

    sendMouse(canvas, QEvent::MouseMove, QPointF(plot.center().x(), plot.top() + 2));
    EXPECT_TRUE(canvas->hovered().empty());
}

struct CentreCase {
    const char *name;
    std::optional<LotProfile> profile;
    std::vector<Entry> entries;
    bool empty;
    double centre;
    double spread;
};

class ChartCentre : public ::testing::TestWithParam<CentreCase> {};

// The centre and the spread are chosen each on its own: the profile's, else the statistics'.
TEST_P(ChartCentre, ProfileFirstThenStatistics)
{
    const CentreCase &c = GetParam();
    const LjChartModel model = LjChartModel::fromQc(evaluated(c.profile, c.entries));
    ASSERT_EQ(model.isEmpty(), c.empty);
    if (c.empty)
        return;
    EXPECT_DOUBLE_EQ(model.centre(), c.centre);
    EXPECT_NEAR(model.spread(), c.spread, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Series, ChartCentre,
    ::testing::Values(
        CentreCase{"profile", profile(100, 2), {entry(1, 90), entry(2, 94)}, false, 100, 2},
        CentreCase{"single_point_manual_profile", profile(100, 2), {entry(1, 101)}, false, 100, 2},
        CentreCase{"profile_without_sd", profile(100, std::nullopt), {entry(1, 90), entry(2, 94)}, false, 100,
                   2.8284271247461903},
        CentreCase{"no_profile_two_values", std::nullopt, {entry(1, 90), entry(2, 94)}, false, 92, 2.8284271247461903},
        CentreCase{"no_profile_one_value", std::nullopt, {entry(1, 90)}, true, 0, 0},
        CentreCase{"no_profile_equal_values", std::nullopt, {entry(1, 7), entry(2, 7), entry(3, 7)}, true, 0, 0},
        CentreCase{"only_not_confirmed", std::nullopt, {entry(1, 7, true), entry(2, 9, true)}, true, 0, 0},
        CentreCase{"profile_sd_zero", profile(100, 0.0), {entry(1, 90), entry(2, 94)}, true, 0, 0},
        CentreCase{"no_points", profile(100, 2), {}, true, 0, 0}),
    [](const ::testing::TestParamInfo<CentreCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace qc

namespace qc {
namespace {

// n results against mean 100 and SD 2, a few far out and some not confirmed.
AnalyteQc longSeries(int n, double shift)
{
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i)
        entries.push_back(entry(i + 1, 100 + shift + std::sin(i * 0.37) * 5 + (i % 101 == 7 ? 9 : 0), i % 53 == 5));
    return evaluated(profile(100, 2), entries);
}

QImage painted(LeveyJenningsChart &chart, int width)
{
    LjChartCanvas *canvas = chart.canvas();
    canvas->resize(width, LjChartModel::kChartHeight);
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    canvas->render(&image);
    return image;
}

} // namespace

// What a chart keeps between paints is that of the series and size it paints: painted again,
// handed another series or resized, it paints what a chart made for that series and size paints.
TEST(ChartPaint, APaintFromWhatTheChartKeptIsAFreshChartsPaint)
{
    for (int n : {300, 20000}) {
        LeveyJenningsChart kept;  // never shown, so a new series does not animate
        kept.resize(820, 400);
        kept.setQc(longSeries(n, 0));
        const QImage first = painted(kept, 820);
        EXPECT_TRUE(painted(kept, 820) == first) << n;

        kept.setQc(longSeries(n, 1.5));
        LeveyJenningsChart other;
        other.resize(820, 400);
        other.setQc(longSeries(n, 1.5));
        const QImage changed = painted(kept, 820);
        EXPECT_FALSE(changed == first) << n;
        EXPECT_TRUE(changed == painted(other, 820)) << n;

        LeveyJenningsChart narrow;
        narrow.resize(500, 400);
        narrow.setQc(longSeries(n, 1.5));
        EXPECT_TRUE(painted(kept, 500) == painted(narrow, 500)) << n;
    }
}

} // namespace qc

namespace qc {
namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The model a chart shows against the model made afresh for its series, field by field.
::testing::AssertionResult sameModel(const LjChartModel &shown, const LjChartModel &fresh)
{
    if (!sameBits(shown.centre(), fresh.centre()) || !sameBits(shown.spread(), fresh.spread()) ||
        !sameBits(shown.yMin(), fresh.yMin()) || !sameBits(shown.yMax(), fresh.yMax()) ||
        shown.isEmpty() != fresh.isEmpty() || shown.anyFlagged() != fresh.anyFlagged() ||
        shown.anyNotConfirmed() != fresh.anyNotConfirmed())
        return ::testing::AssertionFailure() << "centre, spread or range differ: " << shown.yMin() << ".." << shown.yMax()
                                             << " against " << fresh.yMin() << ".." << fresh.yMax();
    if (shown.points().size() != fresh.points().size())
        return ::testing::AssertionFailure() << shown.points().size() << " points against " << fresh.points().size();
    for (size_t i = 0; i < fresh.points().size(); ++i) {
        const LjPoint &a = shown.points()[i], &b = fresh.points()[i];
        if (!sameBits(a.value, b.value) || !sameBits(a.z, b.z) || a.color != b.color || a.flagged != b.flagged ||
            a.notConfirmed != b.notConfirmed)
            return ::testing::AssertionFailure() << "point " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Results added one by one to a long series (far out, not finite, not confirmed, with every
// verdict) while its centre moves with the statistics or a new profile: the chart extended
// for each add is, point for point and in its range, the chart made afresh for the series, and
// paints the same. A series changed in place (not an extension) is drawn afresh as well.
TEST(ChartPaint, AChartExtendedByAddedResultsIsTheChartOfTheSeries)
{
    QRandomGenerator rng(424242);
    AnalyteQc qc = longSeries(6000, 0);
    qc.profile = profile(std::nullopt, 2.0);
    LeveyJenningsChart chart;
    chart.resize(820, 400);
    chart.setQc(qc);
    qint64 id = 100000;
    for (int step = 0; step < 120; ++step) {
        AnalyteQc next = chart.qc();
        const int op = int(rng.bounded(10));
        for (quint32 k = 1 + rng.bounded(3); k > 0; --k) {
            EvaluatedPoint p;
            p.entry = entry(++id, 100 + (rng.generateDouble() - 0.5) * 8);
            if (rng.bounded(8) == 0)
                p.entry.value = rng.bounded(2) ? 100 + 40 * rng.generateDouble() : 100 - 40 * rng.generateDouble();
            if (rng.bounded(30) == 0)
                p.entry.value = rng.bounded(2) ? qQNaN() : -qInf();
            p.entry.isRejected = rng.bounded(6) == 0;
            p.z = (p.entry.value - 100) / 2;
            p.result.verdict = QcVerdict(rng.bounded(3));
            next.points.append(p);
        }
        if (op == 0)
            next.profile = profile(95 + 10 * rng.generateDouble(), 1 + 2 * rng.generateDouble());
        else if (op == 1)
            next.profile = profile(std::nullopt, std::nullopt);
        next.stats.mean = 100 + (rng.generateDouble() - 0.5) * 3;
        next.stats.sd = 1 + rng.generateDouble() * 3;
        if (op == 2)
            next.points.pointToChange(next.points.size() / 2).entry.value += 25; // changed in place: no longer an extension
        chart.setQc(next);
        ASSERT_TRUE(sameModel(chart.model(), LjChartModel::fromQc(next))) << "step " << step;
        if (step % 20 == 0) {
            LeveyJenningsChart fresh;
            fresh.resize(820, 400);
            fresh.setQc(next);
            ASSERT_TRUE(painted(chart, 820) == painted(fresh, 820)) << "step " << step;
        }
    }
}

} // namespace qc

namespace qc {
namespace {

QRectF markerBox(const LjChartModel &model, int i, const QRectF &plot)
{
    const QPointF m = model.pointPosition(i, plot);
    const double r = LjChartModel::kMarkerReach;
    return QRectF(m.x() - r, m.y() - r, 2 * r, 2 * r);
}

// n results against mean 50 and SD 2 of a pattern: the newest two on the mean, as the chart that
// hid them drew; every line met at both ends; and one result far out, which draws the lines so
// close together that their labels must be stacked.
AnalyteQc patternSeries(int n, const char *pattern)
{
    const std::string kind = pattern;
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i) {
        double v = 50 + 2 * ((i % 7) - 3);  // +3SD .. -3SD in turn
        if (kind == "newest on the mean" && i >= n - 2)
            v = 50 + (i - n + 1.5) * 0.2;
        if (kind == "one far out" && i == n / 2)
            v = 50 + 2 * 40;
        entries.push_back(entry(i + 1, v, i % 11 == 4));
    }
    return evaluated(profile(50, 2), entries);
}

// The chart as wide as the analyte panel gives it in a 1280x820 window and in a 900x600 one
// (where the panel takes the whole width), and a narrow one.
constexpr int kWideChart = 642, kCompactChart = 814;

// No label of a reference line stands over a result, whatever the series and the width: the
// labels stand beside the plot, whole inside the widget and apart from each other; the hover
// tooltip leaves the hovered result and the results next to it in view.
TEST(ChartLabels, NoLabelOrTooltipCoversAResult)
{
    for (const int width : {kWideChart, kCompactChart, 420}) {
        for (const int n : {1, 2, 20, 500}) {
            for (const char *pattern : {"newest on the mean", "every line", "one far out"}) {
                SCOPED_TRACE(std::to_string(width) + " wide, " + std::to_string(n) + " results, " + pattern);
                LjChartCanvas canvas;
                canvas.resize(width, LjChartModel::kChartHeight);
                canvas.setModel(LjChartModel::fromQc(patternSeries(n, pattern)));
                const LjChartModel &model = canvas.model();
                ASSERT_FALSE(model.isEmpty());
                const QRectF plot = canvas.plotRect();
                const std::vector<QRectF> labels = canvas.labelRects();
                const std::vector<LjRefLine> lines = model.referenceLines();
                ASSERT_EQ(labels.size(), lines.size());
                EXPECT_GT(plot.width(), width / 3.0);
                for (size_t k = 0; k < labels.size(); ++k) {
                    const std::string label = lines[k].label.toStdString();
                    EXPECT_TRUE(QRectF(canvas.rect()).contains(labels[k])) << label;
                    for (size_t j = 0; j < k; ++j)
                        EXPECT_FALSE(labels[k].intersects(labels[j])) << label << " over " << lines[j].label.toStdString();
                    for (int i = 0; i < int(model.points().size()); ++i)
                        EXPECT_FALSE(labels[k].intersects(markerBox(model, i, plot))) << label << " covers result " << i;
                }
                // The hovered result and its neighbours, for a few results along the series.
                for (const int i : {0, n / 2, n - 2, n - 1}) {
                    if (i < 0)
                        continue;
                    sendMouse(&canvas, QEvent::MouseMove, model.pointPosition(i, plot));
                    ASSERT_FALSE(canvas.hovered().empty()) << i;
                    const std::optional<QRectF> tip = canvas.tooltipRect();
                    ASSERT_TRUE(tip) << i;
                    EXPECT_TRUE(QRectF(canvas.rect()).contains(*tip)) << i;
                    for (const int hovered : canvas.hovered())
                        for (int j = std::max(0, hovered - 1); j <= std::min(n - 1, hovered + 1); ++j)
                            EXPECT_FALSE(tip->intersects(markerBox(model, j, plot))) << "hovering " << i << " covers " << j;
                }
            }
        }
    }
}

} // namespace
} // namespace qc
