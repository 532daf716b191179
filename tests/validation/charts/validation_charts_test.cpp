/*
 * Checks the widgets built from the chart model. chartCard puts a chart under a title label. The
 * chart routines give either a ValidationChartCanvas or an empty element that isEmptyChart
 * recognises. The canvas tracks which point the pointer is near. Most tests show the widget and
 * wait for it to be exposed before reading its size.
 */
#include "core/widgets/app_card.h"
#include "features/validation/charts/validation_chart_canvas.h"
#include "features/validation/charts/validation_charts.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qc {
namespace {

LinearityPoint linPoint(double expected, double observed)
{
    LinearityPoint p;
    p.expected = expected;
    p.observed = observed;
    return p;
}

// Finds the card's title label by its object name.
QLabel *titleOf(AppCard *card)
{
    return card->findChild<QLabel *>(QStringLiteral("chartCardTitle"));
}

TEST(ValidationCharts, OnePointCardKeepsItsTitleWithAZeroSizeChart)
{
    // One point is too few for linearity, so the card holds the empty element instead of a canvas.
    std::unique_ptr<AppCard> card(chartCard(QStringLiteral("نمودار خطی‌بودن"), linearityChart({linPoint(100, 98)})));
    card->resize(600, 200);
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    QLabel *title = titleOf(card.get());
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_TRUE(title->text().endsWith(QStringLiteral("نمودار خطی‌بودن")));
    // No canvas is made; exactly one empty element stands in, with zero size.
    EXPECT_EQ(card->findChild<ValidationChartCanvas *>(), nullptr);
    int empty = 0;
    for (QWidget *w : card->findChildren<QWidget *>()) {
        if (isEmptyChart(w)) {
            ++empty;
            EXPECT_EQ(w->size(), QSize(0, 0));
        }
    }
    EXPECT_EQ(empty, 1);
    // Title row and padding only: no room kept for a chart.
    EXPECT_LT(card->sizeHint().height(), 100);
}

TEST(ValidationCharts, ChartsAre260PixelsHighAndAsWideAsTheirCard)
{
    // Three dilutions from the calculation feed the ELISA chart.
    const QList<ElisaLinPoint> dilutions = ValidationCalc::elisaLinearity({1, 0.52, 0.24}, {1, 0.5, 0.25});
    std::unique_ptr<AppCard> card(chartCard(QStringLiteral("Recovery"), elisaChart(dilutions)));
    card->resize(700, 400);
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    auto *canvas = card->findChild<ValidationChartCanvas *>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->height(), ValidationChartModel::kHeight);
    // The canvas spans the card's width less 16 px on each side (700 - 32 = 668) and is laid out
    // left to right.
    EXPECT_EQ(canvas->width(), 700 - 2 * 16);
    EXPECT_EQ(canvas->layoutDirection(), Qt::LeftToRight);
}

TEST(ValidationCharts, HoverShowsTheNearestPoint)
{
    ValidationChartCanvas canvas(ValidationChartModel::linearity({linPoint(100, 98), linPoint(300, 305)}));
    canvas.resize(600, ValidationChartModel::kHeight);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    const QPointF at = canvas.model().dataPixel(1, canvas.size());
    // A move 3 px right and 2 px up from point 1 still selects it; a move near the corner selects
    // nothing.
    QTest::mouseMove(&canvas, at.toPoint() + QPoint(3, -2));
    EXPECT_EQ(canvas.hovered(), 1);
    QTest::mouseMove(&canvas, QPoint(2, 2));
    EXPECT_EQ(canvas.hovered(), std::nullopt);
}

TEST(ValidationCharts, RoutinesReturnTheEmptyElementForTooLittle)
{
    // A default-constructed result is not enough for the regression chart.
    RegressionResult none;
    const std::unique_ptr<QWidget> charts[] = {
        std::unique_ptr<QWidget>(linearityChart({})),
        std::unique_ptr<QWidget>(cellLinChart({})),
        std::unique_ptr<QWidget>(regressionChart({1, 2}, {1, 2}, none)),
        std::unique_ptr<QWidget>(elisaChart({})),
    };
    for (const auto &chart : charts) {
        EXPECT_TRUE(isEmptyChart(chart.get()));
        // Empty elements are capped at zero size, so they take no room in a layout.
        EXPECT_EQ(chart->maximumSize(), QSize(0, 0));
    }
    const std::unique_ptr<QWidget> drawn(
        regressionChart({1, 2, 3}, {2, 4, 6}, ValidationCalc::regression({1, 2, 3}, {2, 4, 6}, {}, 2)));
    EXPECT_FALSE(isEmptyChart(drawn.get()));
}

} // namespace
} // namespace qc
