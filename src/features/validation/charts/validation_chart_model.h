// The geometry of the on-screen validation charts: the axis ranges with their ticks and labels,
// the data series, the reference line, the extra horizontal lines, where everything lands in a
// widget of a given size, the point under a pointer with its tooltip, and the frames of the
// change animation. Pure: the canvas paints what this computes, and tests check it without
// painting.
#pragma once

#include "core/charts/chart_geometry.h"
#include "features/validation/validation_calc.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace qc {

// The lower and upper bound of one chart axis.
struct Range {
    double lo = 0.0;
    double hi = 1.0;
    bool operator==(const Range &) const = default;
};

// min .. max of the values widened by 8 % of the width at both ends; equal values are first
// widened to value - 1 .. value + 1; no values give 0 .. 1.
Range bounds(const std::vector<double> &values);

// A horizontal line across the plot (the ELISA limits).
struct ChartLine {
    double y = 0.0;
    QColor color;
    bool dashed = false;
    double width = 1.0;
};

class ValidationChartModel {
public:
    static constexpr int kHeight = 260;
    static constexpr double kTouchRadius = 14.0;

    static const QColor kDataColor;  // #2563EB
    static const QColor kLineColor;  // #F59E0B, the identity or regression line
    static const QColor kTubeColor;  // #14B8A6
    static const QColor kLimitColor; // #EF4444, ELISA 80 and 120 %
    static const QColor kTargetColor; // #22C55E, ELISA 100 %

    // An empty chart: nothing is drawn.
    ValidationChartModel() = default;

    // Data points as dots over a dashed line through the line points; both ranges cover data
    // and line together. Points that are not finite are left out; no data point left gives the
    // empty chart.
    static ValidationChartModel scatterWithLine(const QString &xTitle, std::vector<QPointF> data, const QString &yTitle,
                                                std::vector<QPointF> line, QColor dataColor = kDataColor);

    // (expected, observed) over the identity line across the expected range; empty below 2 points.
    static ValidationChartModel linearity(const QList<LinearityPoint> &points);
    // (expected, mean) of the tubes in teal over the identity line; empty below 2 tubes.
    static ValidationChartModel cellLin(const QList<CellLinPoint> &tubes);
    // The first n pairs (n the shorter list) over the regression line across their X values;
    // empty when the result has fewer than 3 pairs.
    static ValidationChartModel regression(const QList<double> &xs, const QList<double> &ys,
                                           const RegressionResult &result);
    // Recovery by dilution, connected, between the 80 / 120 % limits and the 100 % line; the
    // y axis always covers 60 to 140 %. Empty below 2 dilutions.
    static ValidationChartModel elisa(const QList<ElisaLinPoint> &dilutions);

    bool isEmpty() const { return m_data.empty(); }

    const std::vector<QPointF> &data() const { return m_data; }
    const std::vector<QPointF> &line() const { return m_line; }
    const std::vector<ChartLine> &extraLines() const { return m_extraLines; }
    QColor dataColor() const { return m_dataColor; }
    // The data points are joined by a solid line (ELISA), else they are dots only.
    bool connected() const { return m_connected; }
    Range xRange() const { return m_x; }
    Range yRange() const { return m_y; }
    QString xTitle() const { return m_xTitle; }
    QString yTitle() const { return m_yTitle; }

    // Tick values inside each range and their labels (never two alike).
    std::vector<double> xTicks() const;
    std::vector<double> yTicks() const;
    std::vector<QString> xLabels() const;
    std::vector<QString> yLabels() const;

    // Reserved bands around the plot: tick labels below and at the left, axis titles outside them.
    double bottomBand() const { return m_elisa ? 24 : 26; }
    double leftBand() const { return m_elisa ? 36 : 40; }
    double titleBand() const { return m_elisa ? 0 : 16; }

    // The plot rectangle in a widget of this size, and the map from chart values onto it.
    QRectF plotRect(QSizeF size) const;
    charts::PlotMapping mapping(QSizeF size) const;
    QPointF dataPixel(int index, QSizeF size) const;
    // The bottom labels as they are drawn in a widget of this size with the tick font: each
    // centred under its tick and moved in where it would pass the widget's edge; a label that
    // would run into the one before it is left out.
    struct PlacedLabel {
        QRectF box;
        QString text;
    };
    std::vector<PlacedLabel> xLabelPlaces(QSizeF size) const;
    static constexpr double kTickFontPx = 9;
    static constexpr double kLabelGap = 4;

    // The data point nearest to pos within the touch radius, and its tooltip ("x; y", 2 decimals).
    std::optional<int> pointAt(QPointF pos, QSizeF size) const;
    QString tooltip(int index) const;

    // Part-way (t in 0..1) from one chart to another: ranges, and the points both charts have,
    // move linearly.
    static ValidationChartModel interpolate(const ValidationChartModel &from, const ValidationChartModel &to,
                                            double t);

private:
    std::vector<QPointF> m_data;
    std::vector<QPointF> m_line;
    std::vector<ChartLine> m_extraLines;
    QColor m_dataColor = kDataColor;
    bool m_connected = false;
    bool m_elisa = false;  // dilution labels on x, percentages on y, no axis titles
    Range m_x, m_y;
    QString m_xTitle, m_yTitle;
};

} // namespace qc
