// The chart widget: which parts show, taps, hover and cursor.

#include "features/biochemistry/lj_chart.h"
#include "features/biochemistry/lj_chart_canvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace qc {
namespace {

// Builds a mouse event at pos in widget coordinates and delivers it with sendEvent, so its effect
// can be checked right after the call. A move carries no button. A press holds the left button. A
// release reports the left button with none held.
void sendMouse(QWidget *w, QEvent::Type type, QPointF pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Press then release at one point, the pair a click needs.
void tap(QWidget *w, QPointF pos)
{
    sendMouse(w, QEvent::MouseButtonPress, pos);
    sendMouse(w, QEvent::MouseButtonRelease, pos);
}

// Results 0..4: accepted, warning, accepted not confirmed, rejected not confirmed, accepted.
LjChartModel mixedSeries()
{
    return LjChartModel({ljPoint(100, 0, QcVerdict::accept, false), ljPoint(104.5, 2.25, QcVerdict::warning, false),
                         ljPoint(99, -0.5, QcVerdict::accept, true), ljPoint(93, -3.5, QcVerdict::reject, true),
                         ljPoint(101, 0.5, QcVerdict::accept, false)},
                        100, 2);
}

// Shows the chart at 640 by 420 and waits until it is exposed, so that isVisible and the canvas
// geometry read by the tests hold real values.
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
    // One point with a last argument of 0 is taken as empty: the canvas is hidden and the notice,
    // 260 pixels high, stands in its place with neither hint.
    chart.setModel(LjChartModel({ljPoint(5, 0, QcVerdict::accept, false)}, 5, 0));
    EXPECT_FALSE(chart.canvas()->isVisible());
    EXPECT_TRUE(chart.emptyNotice()->isVisible());
    EXPECT_EQ(chart.emptyNotice()->height(), 260);
    EXPECT_FALSE(chart.flaggedHint()->isVisible());
    EXPECT_FALSE(chart.crossHint()->isVisible());
}

TEST_F(ChartWidget, HintsFollowWhatTheSeriesHolds)
{
    chart.setModel(mixedSeries());
    EXPECT_TRUE(chart.canvas()->isVisible());
    EXPECT_EQ(chart.canvas()->height(), 320);
    EXPECT_FALSE(chart.emptyNotice()->isVisible());
    // The mixed series holds a warning and not-confirmed crosses, so both hints show. The two
    // confirmed accepted points below show neither.
    EXPECT_TRUE(chart.flaggedHint()->isVisible());
    EXPECT_TRUE(chart.crossHint()->isVisible());

    chart.setModel(LjChartModel({ljPoint(100, 0, QcVerdict::accept, false), ljPoint(101, 0.5, QcVerdict::accept, false)},
                                100, 2));
    EXPECT_TRUE(chart.canvas()->isVisible());
    EXPECT_FALSE(chart.flaggedHint()->isVisible());
    EXPECT_FALSE(chart.crossHint()->isVisible());
}

TEST_F(ChartWidget, TapHandsOnFlaggedPointsOnly)
{
    chart.setModel(mixedSeries());
    std::vector<int> tapped;
    chart.setOnPointIndexTap([&](int i) { tapped.push_back(i); });
    LjChartCanvas *canvas = chart.canvas();
    const QRectF plot = canvas->plotRect();
    const LjChartModel &model = canvas->model();

    // Each tap is placed through pointPosition on the canvas's own plotRect, so it lands on the
    // drawn mark whatever the layout.
    tap(canvas, model.pointPosition(0, plot)); // accepted circle
    tap(canvas, model.pointPosition(2, plot)); // accepted cross
    EXPECT_TRUE(tapped.empty());
    // Offset by (6, 6): a tap near a flagged mark, not only on its centre, still counts.
    tap(canvas, model.pointPosition(1, plot) + QPointF(6, 6)); // near the warning circle
    tap(canvas, model.pointPosition(3, plot));                 // rejected cross
    // Only the warning and the rejected points reach the callback, in the order they were tapped.
    EXPECT_EQ(tapped, (std::vector<int>{1, 3}));
}

TEST_F(ChartWidget, HoverShowsTheTooltipAndTheHandOverFlaggedPoints)
{
    chart.setModel(mixedSeries());
    LjChartCanvas *canvas = chart.canvas();
    const QRectF plot = canvas->plotRect();

    sendMouse(canvas, QEvent::MouseMove, canvas->model().pointPosition(1, plot));
    EXPECT_EQ(canvas->hovered(), std::vector<int>{1});
    EXPECT_EQ(canvas->cursor().shape(), Qt::PointingHandCursor);

    // The accepted point is still hovered, for its tooltip, but gets no hand cursor.
    sendMouse(canvas, QEvent::MouseMove, canvas->model().pointPosition(4, plot));
    EXPECT_EQ(canvas->hovered(), std::vector<int>{4});
    EXPECT_NE(canvas->cursor().shape(), Qt::PointingHandCursor);

    // The test expects no point within reach 2 pixels under the plot's top centre, so hovering
    // there empties the list.
    sendMouse(canvas, QEvent::MouseMove, QPointF(plot.center().x(), plot.top() + 2));
    EXPECT_TRUE(canvas->hovered().empty());
}

} // namespace
} // namespace qc
