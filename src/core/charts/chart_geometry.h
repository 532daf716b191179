// Geometry that painted charts share: round axis steps, the mapping of chart values to the
// pixels of a plot rectangle, the nearest point under a pointer and a smooth curve through
// points that never overshoots them. Pure: tests check it without painting.
#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace qc::charts {

// A step of 1, 2 or 5 times a power of ten that cuts span into about `parts` pieces; 1 when
// span is not a positive finite number.
double niceStep(double span, int parts);

// The multiples of step from lo to hi (both inclusive, with a little slack for rounding), at
// most 200 of them; empty when step is not positive.
std::vector<double> ticks(double lo, double hi, double step);

// The number of decimals that tells the multiples of step apart: 0 for a whole step, 1 for
// 0.5 or 0.2, 2 for 0.05, and so on (at most 12).
int stepDecimals(double step);

// The labels of ticks made with step: each value with the decimals the step needs, so that no
// two labels are the same ("4.0", "4.5", "5.0"; "20", "40").
std::vector<QString> tickLabels(const std::vector<double> &ticks, double step);

// Labels of lines placed along one axis: label k wants to start at wanted[k] and takes size[k].
// Where two would touch, they are stacked apart (gap between them), keeping the order of their
// wanted places, each group as near to its wanted places as it can be, all inside [lo, hi]
// while the labels fit there together. The starts, in the order of the labels given.
std::vector<double> stackLabels(const std::vector<double> &wanted, const std::vector<double> &size, double lo,
                                double hi, double gap);

// The box of a label centred on centreX, moved sideways as little as it takes to lie inside
// [lo, hi] (a first or last axis label is never cut at the widget's edge).
QRectF labelBoxWithin(double centreX, double top, QSizeF size, double lo, double hi);

// Chart values (x to the right, y upwards) onto the pixels of a plot rectangle.
class PlotMapping {
public:
    PlotMapping() = default;
    PlotMapping(double xMin, double xMax, double yMin, double yMax, QRectF plot);

    QPointF toPixel(QPointF value) const;
    QPointF toPixel(double x, double y) const { return toPixel(QPointF(x, y)); }
    QRectF plot() const { return m_plot; }

private:
    double m_xMin = 0, m_xMax = 1, m_yMin = 0, m_yMax = 1;
    QRectF m_plot{0, 0, 1, 1};
};

// The index of the point nearest to pos by straight-line distance, when it lies within radius.
std::optional<int> nearestPoint(const std::vector<QPointF> &points, QPointF pos, double radius);

// A line in pixels (x in drawing order, mostly rising) cut down to what can be seen: per pixel
// column its first, lowest, highest and last point, in their order along the line, so that the
// drawn line covers the same pixels as the whole one. A point equal to the one before is left
// out; a line with one point a column comes back unchanged.
QPolygonF columnExtremes(const QPolygonF &line);

// One cubic Bezier piece of a curve: from start through two control points to end.
struct CubicSegment {
    QPointF start, control1, control2, end;
};

// A monotone cubic curve through the points (x rising): between two neighbours it rises or
// falls with them and never passes above the higher or below the lower one, so a curve
// through values >= 0 stays >= 0. Works in any linear space (chart values or pixels).
std::vector<CubicSegment> monotoneCurve(const std::vector<QPointF> &points);

// The point at t (0..1) along one segment.
QPointF pointOn(const CubicSegment &segment, double t);

} // namespace qc::charts
