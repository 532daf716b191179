// The geometry of the dashboard's CV trend chart: the y range and its labels, the point of each
// month that has a CV, the smooth curves through them and the point under a pointer. A month
// without a CV (its stored item holds 0) has no point, and no line passes over it. Pure: the
// widget paints what this computes, and tests check it without painting.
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
    // Where month i's name (of this size) stands in a widget of this size: centred under its
    // month, moved in where it would pass the widget's edge.
    QRectF monthLabelBox(int month, QSizeF label, QSizeF size) const;
    // Month i has a point: its CV is a finite number above 0.
    bool hasPoint(int month) const;
    // One point per month that has one, at x = the month's position and its CV as y (in chart
    // values), in month order.
    std::vector<QPointF> points() const;
    std::vector<QPointF> pixelPoints(const QRectF &plot) const;
    // The points split at every month without a point: each run holds neighbouring months only.
    std::vector<std::vector<QPointF>> runs() const;
    // One curve per run of two or more points, in chart values; none dips below 0 or spans a gap.
    std::vector<std::vector<charts::CubicSegment>> curves() const;

    // The month whose point lies under pos.
    std::optional<int> hovered(QPointF pos, const QRectF &plot) const;
    // "<month>\nCV=x.xx٪"
    QString tooltipText(int index) const;

    // Part-way (t in 0..1) from one chart to another, for the change animation. A month that has a
    // point in both moves linearly; one that gains or loses its point takes its new state at once.
    static CvTrendModel interpolate(const CvTrendModel &from, const CvTrendModel &to, double t);

private:
    std::vector<TrendItem> m_items;
    double m_yMax = 1.0;
};

} // namespace qc
