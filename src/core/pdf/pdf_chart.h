// Charts drawn as vectors on a PDF page: line charts, scatter plots with reference lines and bar
// charts, with a legend block. The geometry is a plain model; ChartPainter draws it.
#pragma once

#include "core/pdf/pdf_blocks.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace qc {

enum class PdfMarker { dot, cross };

struct PdfSeries {
    explicit PdfSeries(QList<QPointF> points = {}, QColor color = Qt::black, bool line = true, bool markers = true,
                       bool dashed = false, double width = 1.1, QList<QColor> pointColors = {},
                       PdfMarker marker = PdfMarker::dot, bool bars = false)
        : points(std::move(points)), color(color), line(line), markers(markers), dashed(dashed), width(width),
          pointColors(std::move(pointColors)), marker(marker), bars(bars)
    {
    }
    QList<QPointF> points;
    QColor color;
    bool line;
    bool markers;
    bool dashed;
    double width;
    QList<QColor> pointColors;  // entry k, when present, colours point k
    PdfMarker marker;
    bool bars;  // vertical bars standing on y = 0 instead of a line and markers
};

struct PdfRefLine {
    PdfRefLine(double y = 0, QColor color = Qt::black, QString label = {}, bool dashed = true, double width = 0.8)
        : y(y), color(color), label(std::move(label)), dashed(dashed), width(width)
    {
    }
    double y;
    QColor color;
    QString label;  // drawn as plain left-to-right text
    bool dashed;
    double width;
};

struct PdfLegendItem {
    QColor color;
    QString label;
};

// Where everything of a chart goes, in chart coordinates (points, origin at the bottom left of the
// chart block, y growing upwards). Points and reference lines that are not finite take no part.
struct PdfChartGeometry {
    bool empty = true;  // no finite point: nothing is drawn
    double xLo = 0, xHi = 1, yLo = 0, yHi = 1;
    double left = 0, right = 0, bottom = 14, top = 0;
    struct Tick {
        double value;
        double pos;  // x (for x ticks) or y (for y ticks) in chart coordinates
        QString text;
    };
    QList<Tick> yTicks;        // grid lines and labels, when y ticks are on
    QList<Tick> xTicks;        // labels (and, without indexX, vertical grid lines)
    bool xGrid = false;        // vertical grid lines at the x ticks
    QList<double> barWidths;   // per series; 0 for a series that is not drawn as bars
    // Per reference line, the baseline of its label beside the plot: just under its line, or
    // stacked apart from the labels of lines that stand too close (NaN: no label drawn).
    QList<double> labelBaselines;
    static constexpr double kLabelDrop = 2.2;     // a label's baseline under its line
    static constexpr double kLabelSpacing = 8.5;  // baselines of stacked labels, apart

    // The width a text takes in the chart's number font; without it, the margins keep the room
    // beside the plot that short labels take (38 pt at the left, 62 pt at the right). With it,
    // a margin grows as the widest y label or reference-line label needs, so that each stands
    // whole beside the plot, where no point is.
    using TextWidth = std::function<double(const QString &)>;
    static constexpr double kLabelGap = 3;  // between the plot and a label beside it
    static PdfChartGeometry compute(const QList<PdfSeries> &series, const QList<PdfRefLine> &lines, bool indexX,
                                    bool yTicks, QSizeF size, const TextWidth &textWidth = {});
    double X(double x) const { return left + (x - xLo) / (xHi - xLo) * (right - left); }
    double Y(double y) const { return bottom + (y - yLo) / (yHi - yLo) * (top - bottom); }
    // The place of a point, none when either value is not finite.
    std::optional<QPointF> map(QPointF p) const;
    // The polyline of a series broken where a point is not finite; runs of one point are kept.
    QList<QList<QPointF>> runs(const PdfSeries &series) const;
};

class ChartPainter {
public:
    ChartPainter(QFont font, QList<PdfSeries> series, QList<PdfRefLine> lines, bool indexX, bool yTicks);
    // Draws the chart on `rect` of the page.
    void paint(PdfCanvas &canvas, const QRectF &rect) const;
    // One horizontal stroke in chart coordinates; dashed 3 on, 2 off.
    void hLine(PdfCanvas &canvas, const QColor &color, double xFrom, double xTo, double y, double width,
               bool dashed = false) const;

private:
    QPointF page(QPointF chart) const { return QPointF(m_rect.left() + chart.x(), m_rect.bottom() - chart.y()); }

    QFont m_font;
    QList<PdfSeries> m_series;
    QList<PdfRefLine> m_lines;
    bool m_indexX;
    bool m_yTicks;
    mutable QRectF m_rect;
};

// The chart block: as wide as offered (500 pt when unbounded), `height` tall.
std::unique_ptr<PdfBlock> pdfChart(const QFont &font, bool indexX, QList<PdfRefLine> lines, QList<PdfSeries> series,
                                   double height = 190, bool yTicks = true);
// The legend: a dot per `items` entry, then a cross per `crossItems` entry, wrapping in rows.
std::unique_ptr<PdfBlock> pdfLegend(QList<PdfLegendItem> items, QList<PdfLegendItem> crossItems = {});

} // namespace qc
