// The geometry of the dashboard's CV trend chart: the y range and its labels, the point of each
// month, the smooth curve through them and the point under a pointer. Pure: the widget paints
// what this computes, and tests check it without painting.
#pragma once

#include "core/charts/chart_geometry.h"
#include "features/dashboard/dashboard_repository.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace qc {

class CvTrendModel {
public:
    static constexpr int kChartHeight = 240;
    static constexpr int kEmptyHeight = 200;
    static constexpr double kTouchRadius = 16.0;
    static constexpr double kLeftRoom = 40.0;   // the y labels
    static constexpr double kBottomRoom = 26.0; // the month names

    CvTrendModel() = default;
    explicit CvTrendModel(std::vector<TrendItem> items);

    const std::vector<TrendItem> &items() const { return m_items; }
    // No month has a CV above 0: the empty state takes the chart's place.
    bool isEmpty() const;

    double xMax() const { return 5.0; }
    // From 0 to max(1, 1.3 × the largest CV).
    double yMax() const { return m_yMax; }
    // The values of the y labels and grid lines: whole numbers on a step of 1, 2 or 5 × 10^k.
    std::vector<double> yTicks() const;
    static QString yLabel(double value);

    // The plot inside a widget of this size (room for the labels at the left and bottom).
    static QRectF plotRect(QSizeF size);
    charts::PlotMapping mapping(const QRectF &plot) const;
    // Month i at x = i, its CV as y (in chart values).
    std::vector<QPointF> points() const;
    std::vector<QPointF> pixelPoints(const QRectF &plot) const;
    // The curve through the points, in chart values; it never dips below 0.
    std::vector<charts::CubicSegment> curve() const;

    std::optional<int> hovered(QPointF pos, const QRectF &plot) const;
    // "<month>\nCV=x.xx٪"
    QString tooltipText(int index) const;

    // Part-way (t in 0..1) from one chart to another, for the change animation.
    static CvTrendModel interpolate(const CvTrendModel &from, const CvTrendModel &to, double t);

private:
    std::vector<TrendItem> m_items;
    double m_yMax = 1.0;
};

} // namespace qc
