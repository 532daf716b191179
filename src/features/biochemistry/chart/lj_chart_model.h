// The geometry of the Levey-Jennings chart: which series and reference lines it has, the
// ranges of its axes, where each point lands in a plot rectangle and which points a pointer
// touches. Pure: the widget paints what this computes, and tests check it without painting.
#pragma once

#include "core/constants/qc_verdict.h"

#include <QColor>
#include <QPointF>
#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace qc {

struct AnalyteQc;

// One result as the chart draws it.
struct LjPoint {
    double value = 0;
    double z = 0;
    QColor color;              // the colour of its verdict
    bool flagged = false;      // its verdict is not accept
    bool notConfirmed = false; // shown as a cross, outside every calculation
};

// The point of a result with its verdict: reject red, warning amber, accept green.
LjPoint ljPoint(double value, double z, QcVerdict verdict, bool notConfirmed);
QColor ljVerdictColor(QcVerdict verdict);

// A horizontal line at centre + k * spread, with its label at one end.
struct LjRefLine {
    double value = 0;
    QColor color;
    QString label;          // " +3SD = 106.00 ", " میانگین هدف = 100.00 "
    bool labelLeft = false; // at the left end of the plot, else at the right end
    bool dashed = true;     // every line but the mean
    double width = 1.2;
};

// What a paint draws of the series in one plot rectangle.
struct LjVisible {
    QPolygonF line;           // through the included results, while they are sparse
    // Denser: per pixel column one stroke over the heights of its points, and one stroke on to
    // the next column; separate strokes paint far faster than one long zigzag line.
    std::vector<QLineF> strokes;
    std::vector<int> dots;    // included results drawn as dots, in drawing order
    std::vector<int> crosses; // results not confirmed
};

class LjChartModel {
public:
    static constexpr double kTouchRadius = 14.0;
    static constexpr double kRangeSpan = 3.2;  // the y range covers at least centre +- 3.2 s
    static constexpr double kRangePad = 0.06;  // and then 6 % more at both ends
    static constexpr int kChartHeight = 320;
    static constexpr int kEmptyHeight = 260;
    // Room between the plot's border and the first and last results, so that no marker is cut.
    static constexpr double kEdgeRoom = 14.0;
    // The half size of the square a marker (circle with its rim, or cross) covers.
    static constexpr double kMarkerReach = 7.0;

    LjChartModel() = default;
    // centreIsTarget: the centre is the profile's mean (the target's), not the data's.
    LjChartModel(std::vector<LjPoint> points, double centre, double spread, bool centreIsTarget = false);

    // The chart of an evaluated series: centre and spread are the profile's mean and SD, each
    // taken from the statistics of the included results when the profile lacks it.
    static LjChartModel fromQc(const AnalyteQc &qc);
    // This chart made the chart of qc, whose series starts with the points this one was made
    // from: only the points past them are made, the rest is what fromQc(qc) gives.
    void extendTo(const AnalyteQc &qc);
    // True when the point's verdict is not accept.
    static bool isFlagged(QcVerdict verdict) { return verdict != QcVerdict::accept; }

    // No chart is drawn: no points, or a spread that is not above 0.
    bool isEmpty() const;

    const std::vector<LjPoint> &points() const { return m_points; }
    double centre() const { return m_centre; }
    double spread() const { return m_spread; }
    bool centreIsTarget() const { return m_centreIsTarget; }

    // The indices of the two series, in result order. A series may be empty.
    std::vector<int> includedSeries() const;
    std::vector<int> notConfirmedSeries() const;

    bool anyFlagged() const;
    bool anyNotConfirmed() const;

    // Axes: x from 0 to max(n - 1, 1); y from yMin() to yMax() (meaningless when empty).
    double xMax() const;
    double yMin() const { return m_yMin; }
    double yMax() const { return m_yMax; }

    // The seven reference lines, from +3SD down to -3SD.
    std::vector<LjRefLine> referenceLines() const;
    // The room beside the plot's border that the labels of referenceLines() of these sizes take:
    // at each end the widest of its labels and the gap to the border.
    struct LabelGutters {
        double left = 0, right = 0;
    };
    static constexpr double kLabelGap = 4.0;
    LabelGutters labelGutters(const std::vector<QSizeF> &sizes) const;
    // Where the labels of referenceLines() stand, given their sizes: beside the plot's border
    // (`frame`, which the lines run across), where no result can be, at the end the table gives
    // them, each centred on its line; labels of one end that would touch are stacked apart in the
    // order of their lines, inside the border's height. `plot` maps the values.
    std::vector<QRectF> labelBoxes(const QRectF &plot, const QRectF &frame, const std::vector<QSizeF> &sizes) const;
    // The whole x values that carry a label (0 .. n - 1); label of x is x + 1.
    std::vector<int> xTicks() const;
    // Values of the horizontal grid lines: multiples of a round step inside the y range.
    std::vector<double> yGrid() const;

    // Maps chart values to pixels of the plot rectangle (x to the right, y upwards).
    QPointF toPixel(double x, double y, const QRectF &plot) const;
    QPointF pointPosition(int index, const QRectF &plot) const;

    // Only what can be seen: while the included results are no denser than one a pixel column,
    // every point and marker as it is. Denser, the line keeps per pixel column its first, lowest,
    // highest and last point, every flagged dot is drawn (over the plain ones), and a plain dot
    // only where no plain dot lies yet in its dot-wide cell.
    LjVisible visible(const QRectF &plot) const;

    // The points under a pointer at pos: per series (included first, then not confirmed)
    // the point nearest by straight-line distance, when within the touch radius.
    std::vector<int> touchedPoints(QPointF pos, const QRectF &plot, double radius = kTouchRadius) const;
    // The first of the touched points that is flagged: what a tap hands on.
    std::optional<int> tapTarget(QPointF pos, const QRectF &plot) const;

    // The text of the tooltip of one point.
    QString tooltipText(int index) const;

    // The model part-way (t in 0..1) from one chart to another, for the change animation:
    // centre, spread, ranges and the values of the points both have move linearly.
    static LjChartModel interpolate(const LjChartModel &from, const LjChartModel &to, double t);

private:
    // Counts the point in and widens the range of values to its value when finite.
    void takeIntoRange(const LjPoint &point);
    void placeRange();

    std::vector<LjPoint> m_points;
    double m_centre = 0;
    double m_spread = 0;
    bool m_centreIsTarget = false;
    double m_yMin = 0;
    double m_yMax = 1;
    // The highest and lowest finite values, each the first of its kind (as a running max and min
    // in result order finds them), while anyFinite.
    bool m_anyFinite = false;
    double m_high = 0;
    double m_low = 0;
    // How many points are flagged and not confirmed: the hints under a long chart ask on every add.
    size_t m_flagged = 0;
    size_t m_notConfirmed = 0;
};

} // namespace qc
