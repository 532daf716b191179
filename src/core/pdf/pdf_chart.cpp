/*
 * Draws a chart into a rectangle and builds the legend that goes with it.
 * PdfChartGeometry::compute turns the series and reference lines into axis ranges, margins, ticks,
 * bar widths and label baselines, all in chart units whose y grows upward from the rectangle's
 * bottom; ChartPainter::paint computes it afresh for each rectangle it is given and draws from it,
 * turning each chart point into a page point with page(). pdfChart wraps a painter in a canvas
 * block of fixed height, and pdfLegend lays LegendEntry blocks out in a wrapping row.
 */
#include "core/pdf/pdf_chart.h"

#include "core/charts/chart_geometry.h"
#include "core/pdf/pdf_text.h"
#include "core/utils/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qc {
namespace {

const QColor kGridColor(0xE0, 0xE0, 0xE0);
const QColor kLabelColor(0x61, 0x61, 0x61);
const QColor kFrameColor(0x9E, 0x9E, 0x9E);
constexpr double kNumberSize = 6.5;

bool finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// A colour given for point k overrides the series colour; points past the end of pointColors fall
// back to it.
QColor pointColor(const PdfSeries &s, int k)
{
    return k < s.pointColors.size() ? s.pointColors.at(k) : s.color;
}

} // namespace

// A point with a non-finite coordinate has no place on the chart; callers skip it, and runs()
// breaks a line there.
std::optional<QPointF> PdfChartGeometry::map(QPointF p) const
{
    if (!finite(p))
        return std::nullopt;
    return QPointF(X(p.x()), Y(p.y()));
}

// Consecutive drawable points form one run, so a line series shows a gap wherever a non-finite
// point stands.
QList<QList<QPointF>> PdfChartGeometry::runs(const PdfSeries &series) const
{
    QList<QList<QPointF>> out;
    QList<QPointF> run;
    for (const QPointF &p : series.points) {
        if (const auto m = map(p)) {
            run.append(*m);
        } else if (!run.isEmpty()) {
            out.append(run);
            run.clear();
        }
    }
    if (!run.isEmpty())
        out.append(run);
    return out;
}

PdfChartGeometry PdfChartGeometry::compute(const QList<PdfSeries> &series, const QList<PdfRefLine> &lines, bool indexX,
                                           bool yTicks, QSizeF size, const TextWidth &textWidth)
{
    PdfChartGeometry g;
    const double W = size.width();
    const double H = size.height();
    double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin, yMin = xMin, yMax = -xMin;
    bool anyBars = false;
    for (const PdfSeries &s : series) {
        bool finitePoint = false;
        for (const QPointF &p : s.points) {
            if (!finite(p))
                continue;
            finitePoint = true;
            xMin = std::min(xMin, p.x());
            xMax = std::max(xMax, p.x());
            yMin = std::min(yMin, p.y());
            yMax = std::max(yMax, p.y());
        }
        if (s.bars && finitePoint)
            anyBars = true;
    }
    // Only finite points count towards the ranges, so a chart of nothing finite stays empty and
    // paints nothing.
    if (!std::isfinite(xMin))
        return g;  // no finite point
    g.empty = false;
    bool labelled = false;
    // Reference lines widen the y range so every finite one lands inside the plot, even far from
    // the data.
    for (const PdfRefLine &l : lines) {
        if (!std::isfinite(l.y))
            continue;
        yMin = std::min(yMin, l.y);
        yMax = std::max(yMax, l.y);
        labelled = labelled || !l.label.isEmpty();
    }
    // Bars grow from zero, so zero must lie inside the y range.
    if (anyBars) {
        yMin = std::min(yMin, 0.0);
        yMax = std::max(yMax, 0.0);
    }

    double yMin2 = yMin, yMax2 = yMax;
    // A flat range (all y equal) is opened by 1 on each side so Y() has a non-zero span to divide
    // by.
    if (yMax - yMin < 1e-12) {
        yMin2 = yMin - 1;
        yMax2 = yMax + 1;
    }
    // 6% of padding on each side. For bars with y from 2 to 10: yMin becomes 0, pad is 0.6, yHi
    // 10.6, and yLo stays 0 because no value is negative; without bars pad is 0.48, giving 1.52 to
    // 10.48.
    const double pad = 0.06 * (yMax2 - yMin2);
    g.yHi = yMax2 + pad;
    g.yLo = (anyBars && yMin >= 0) ? 0.0 : yMin2 - pad;

    // For index data each index gets a slot one unit wide, half a unit on either side of it.
    if (indexX) {
        g.xLo = xMin - 0.5;
        g.xHi = xMax + 0.5;
    } else {
        double lo = xMin, hi = xMax;
        if (hi - lo < 1e-12) {
            lo -= 1;
            hi += 1;
        }
        const double widen = 0.04 * (hi - lo);
        g.xLo = lo - widen;
        g.xHi = hi + widen;
    }

    // The bottom 14 pt are left for the x labels drawn at y 5, and 6 pt are kept above the top.
    g.bottom = 14;
    g.top = H - 6;
    if (yTicks) {
        for (int j = 0; j <= 4; ++j) {
            const double v = g.yLo + j * (g.yHi - g.yLo) / 4;
            g.yTicks.append(Tick{v, g.Y(v), Numbers::fixed(v, 2)});
        }
    }
    // Default margins, wide enough for ordinary numbers and labels, are grown to the measured
    // width of each tick text and each line label.
    double leftRoom = yTicks ? 38 : 6, rightRoom = labelled ? 62 : 8;
    if (textWidth) {
        for (const Tick &t : g.yTicks)
            leftRoom = std::max(leftRoom, std::ceil(textWidth(t.text) + kLabelGap + 1));
        for (const PdfRefLine &l : lines)
            if (std::isfinite(l.y) && !l.label.isEmpty())
                rightRoom = std::max(rightRoom, std::ceil(kLabelGap + textWidth(l.label) + 2));
    }
    // However long the labels, the plot keeps a third of the width.
    const double labelRoom = std::max(0.0, W * 2 / 3);
    // Margins that together pass two thirds of the width are scaled down in proportion, never
    // below their defaults. With W 300, left 50 and right 250: scale is 2/3, so left becomes 38
    // (its floor) and right about 166.7.
    if (leftRoom + rightRoom > labelRoom && leftRoom + rightRoom > 0) {
        const double scale = labelRoom / (leftRoom + rightRoom);
        leftRoom = std::max(yTicks ? 38.0 : 6.0, leftRoom * scale);
        rightRoom = std::max(labelled ? 62.0 : 8.0, rightRoom * scale);
    }
    g.left = leftRoom;
    g.right = W - rightRoom;
    if (indexX) {
        // The step keeps index ticks to about 20 or fewer: for indices 0 to 49 it is ceil(50 / 20)
        // = 3, giving 17 ticks, 0 to 48; the 1e-9 keeps the last tick when b is reached through
        // rounding.
        const double a = std::round(xMin);
        const double b = std::round(xMax);
        const double step = std::max(1.0, std::ceil((b - a + 1) / 20));
        for (double k = a; k <= b + 1e-9; k += step)
            g.xTicks.append(Tick{k, g.X(k), QString::number(qint64(k))});
    } else {
        g.xGrid = true;
        for (int j = 0; j <= 4; ++j) {
            const double u = g.xLo + j * (g.xHi - g.xLo) / 4;
            g.xTicks.append(Tick{u, g.X(u), Numbers::fixed(u, 2)});
        }
    }
    // barWidths holds one entry per series, in series order; 0 marks a series drawn without bars,
    // which paint() skips.
    for (const PdfSeries &s : series) {
        double w = 0;
        if (s.bars && std::any_of(s.points.cbegin(), s.points.cend(), finite)) {
            // An index bar takes 55% of one index step; other bars are 8 pt; either is held
            // between 3 and 36 pt.
            w = indexX ? std::abs(g.X(1) - g.X(0)) * 0.55 : 8.0;
            w = std::clamp(w, 3.0, 36.0);
        }
        g.barWidths.append(w);
    }
    // The labels stand in the band right of the plot, where no line runs: each at its line,
    // those of lines too close together stacked apart in the order of their lines.
    std::vector<double> wanted, sizes;
    std::vector<int> withLabel;
    // labelBaselines stays aligned with lines: a line with no finite y or no label keeps NaN, and
    // only the rest are handed to stackLabels.
    for (int i = 0; i < lines.size(); ++i) {
        g.labelBaselines.append(std::numeric_limits<double>::quiet_NaN());
        if (!std::isfinite(lines.at(i).y) || lines.at(i).label.isEmpty())
            continue;
        withLabel.push_back(i);
        wanted.push_back(g.Y(lines.at(i).y) - kLabelDrop);
        sizes.push_back(kLabelSpacing);
    }
    const std::vector<double> baselines =
        charts::stackLabels(wanted, sizes, g.bottom - kLabelDrop, g.top - kLabelDrop + kLabelSpacing, 0.0);
    for (std::size_t k = 0; k < withLabel.size(); ++k)
        g.labelBaselines[withLabel[k]] = baselines[k];
    return g;
}

ChartPainter::ChartPainter(QFont font, QList<PdfSeries> series, QList<PdfRefLine> lines, bool indexX, bool yTicks)
    : m_font(std::move(font)), m_series(std::move(series)), m_lines(std::move(lines)), m_indexX(indexX), m_yTicks(yTicks)
{
    // Every chart number and label is drawn at this one size, whatever the size of the font passed
    // in.
    m_font.setPointSizeF(kNumberSize);
}

void ChartPainter::hLine(PdfCanvas &canvas, const QColor &color, double xFrom, double xTo, double y, double width,
                         bool dashed) const
{
    PdfStroke stroke{color, width, {}};
    if (dashed)
        stroke.dash = {3, 2};
    canvas.line(page(QPointF(xFrom, y)), page(QPointF(xTo, y)), stroke);
}

void ChartPainter::paint(PdfCanvas &canvas, const QRectF &rect) const
{
    // paint() is const, so the rectangle is kept in a mutable member; it is stored before any
    // coordinate is drawn.
    m_rect = rect;
    const PdfChartGeometry g = PdfChartGeometry::compute(
        m_series, m_lines, m_indexX, m_yTicks, rect.size(),
        [&](const QString &text) { return canvas.plainTextWidth(text, m_font); });
    // Layers are drawn back to front: grid and tick labels, bars, reference lines with their
    // labels, series lines and markers, and the frame last so it lies over them.
    if (g.empty)
        return;

    for (const PdfChartGeometry::Tick &t : g.yTicks) {
        hLine(canvas, kGridColor, g.left, g.right, t.pos, 0.3);
        const double w = canvas.plainTextWidth(t.text, m_font);
        // The y label ends 3 pt left of the plot, its baseline 2.2 pt below its gridline.
        canvas.plainText(page(QPointF(g.left - 3 - w, t.pos - 2.2)), t.text, m_font, kLabelColor);
    }
    for (const PdfChartGeometry::Tick &t : g.xTicks) {
        if (g.xGrid)
            canvas.line(page(QPointF(t.pos, g.bottom)), page(QPointF(t.pos, g.top)), PdfStroke{kGridColor, 0.3, {}});
        const double w = canvas.plainTextWidth(t.text, m_font);
        // Each x label is centred on its tick, within the bottom margin.
        canvas.plainText(page(QPointF(t.pos - w / 2, 5)), t.text, m_font, kLabelColor);
    }

    for (int s = 0; s < m_series.size(); ++s) {
        const PdfSeries &series = m_series.at(s);
        // value() gives 0 for a missing entry, so a series without a width is skipped just like a
        // non-bar series.
        if (g.barWidths.value(s) <= 0)
            continue;
        const double w = g.barWidths.at(s);
        for (int k = 0; k < series.points.size(); ++k) {
            const auto top = g.map(series.points.at(k));
            if (!top)
                continue;
            const double y0 = g.Y(0);
            const double lo = std::min(y0, top->y());
            const double hi = std::max(y0, top->y());
            // The larger chart y is the bar's upper edge, so it gives the rectangle's top left on
            // the page; bars below zero hang down from the zero line.
            const QPointF topLeft = page(QPointF(top->x() - w / 2, hi));
            canvas.fillRect(QRectF(topLeft, QSizeF(w, hi - lo)), pointColor(series, k));
        }
    }

    for (int i = 0; i < m_lines.size(); ++i) {
        const PdfRefLine &l = m_lines.at(i);
        if (!std::isfinite(l.y))
            continue;
        const double y = g.Y(l.y);
        hLine(canvas, l.color, g.left, g.right, y, l.width, l.dashed);
        const double baseline = g.labelBaselines.value(i, qQNaN());
        if (!l.label.isEmpty() && std::isfinite(baseline))
            canvas.plainText(page(QPointF(g.right + PdfChartGeometry::kLabelGap, baseline)), l.label, m_font, l.color);
    }

    for (const PdfSeries &series : m_series) {
        // Bar series were drawn above; a run of a single point draws no line but still gets its
        // marker below.
        if (series.points.isEmpty() || series.bars)
            continue;
        if (series.line && series.points.size() >= 2) {
            PdfStroke stroke{series.color, series.width, {}};
            if (series.dashed)
                stroke.dash = {4, 2};
            for (const QList<QPointF> &run : g.runs(series)) {
                if (run.size() < 2)
                    continue;
                QList<QPointF> onPage;
                onPage.reserve(run.size());
                for (const QPointF &p : run)
                    onPage.append(page(p));
                canvas.polyline(onPage, stroke);
            }
        }
        if (series.markers) {
            for (int k = 0; k < series.points.size(); ++k) {
                const auto p = g.map(series.points.at(k));
                if (!p)
                    continue;
                const QColor c = pointColor(series, k);
                // A cross spans 5.6 pt each way with 1.3 pt strokes; any other marker is a disc of
                // radius 2.3 pt.
                if (series.marker == PdfMarker::cross) {
                    const PdfStroke stroke{c, 1.3, {}};
                    canvas.line(page(*p + QPointF(-2.8, -2.8)), page(*p + QPointF(2.8, 2.8)), stroke);
                    canvas.line(page(*p + QPointF(-2.8, 2.8)), page(*p + QPointF(2.8, -2.8)), stroke);
                } else {
                    canvas.disc(page(*p), 2.3, c);
                }
            }
        }
    }

    const QPointF topLeft = page(QPointF(g.left, g.top));
    canvas.roundedRect(QRectF(topLeft, QSizeF(g.right - g.left, g.top - g.bottom)), 0, QColor(),
                       PdfStroke{kFrameColor, 0.5, {}});
}

namespace {

// One legend item: its marker at the start (right) edge and its label laid out start-aligned in
// the width left of it, 3 pt away, both centred vertically on the taller of the two.
class LegendEntry : public PdfSolidBlock {
public:
    LegendEntry(PdfLegendItem item, PdfMarker marker) : m_item(std::move(item)), m_marker(marker) {}
    double naturalWidth(const PdfContext &context, double offered) override
    {
        // Marker, gap and unwrapped label, but never wider than offered, so a long label wraps in
        // layout().
        return std::min(offered, markerSize() + 3 + context.metrics.textWidth(label(), context.fonts.font(8)) + 0.5);
    }
    void layout(const PdfContext &context, double width) override
    {
        m_width = width;
        // A narrow width still leaves at least 1 pt for the label; layout() must run before
        // solidHeight or paintSolid, which read m_text.
        m_text = context.metrics.layout(label(), context.fonts.font(8), Qt::black, PdfAlign::start,
                                        std::max(1.0, width - markerSize() - 3));
    }

protected:
    double markerSize() const { return m_marker == PdfMarker::cross ? 8 : 7; }
    QString label() const { return pdfFa(m_item.label); }
    double solidHeight() const override { return std::max(markerSize(), m_text->height()); }
    void paintSolid(PdfCanvas &canvas, QPointF topLeft) const override
    {
        const double h = solidHeight();
        const double m = markerSize();
        // The marker box sits flush with the entry's right edge, where a right-to-left row begins.
        const QPointF markerTopLeft(topLeft.x() + m_width - m, topLeft.y() + (h - m) / 2);
        if (m_marker == PdfMarker::cross) {
            const PdfStroke stroke{m_item.color, 1.3, {}};
            canvas.line(markerTopLeft + QPointF(1, 1), markerTopLeft + QPointF(7, 7), stroke);
            canvas.line(markerTopLeft + QPointF(1, 7), markerTopLeft + QPointF(7, 1), stroke);
        } else {
            canvas.disc(markerTopLeft + QPointF(m / 2, m / 2), m / 2, m_item.color);
        }
        const QPointF textTopLeft(topLeft.x(), topLeft.y() + (h - m_text->height()) / 2);
        for (int i = 0; i < m_text->lineCount(); ++i)
            canvas.textLine(*m_text, i, textTopLeft);
    }

private:
    PdfLegendItem m_item;
    PdfMarker m_marker;
    std::shared_ptr<const PdfTextLayout> m_text;
};

} // namespace

std::unique_ptr<PdfBlock> pdfChart(const QFont &font, bool indexX, QList<PdfRefLine> lines, QList<PdfSeries> series,
                                   double height, bool yTicks)
{
    // The painter is held by shared_ptr so the lambda stays copyable, as std::function requires,
    // and each copy draws with the same painter.
    auto painter = std::make_shared<ChartPainter>(font, std::move(series), std::move(lines), indexX, yTicks);
    return pdfCanvasBlock(height, [painter](PdfCanvas &canvas, const QRectF &rect) { painter->paint(canvas, rect); });
}

// Dot items come first, then cross items, 12 pt apart, with 4 pt between wrapped rows.
std::unique_ptr<PdfBlock> pdfLegend(QList<PdfLegendItem> items, QList<PdfLegendItem> crossItems)
{
    PdfBlocks entries;
    for (PdfLegendItem &item : items)
        entries.push_back(std::make_unique<LegendEntry>(std::move(item), PdfMarker::dot));
    for (PdfLegendItem &item : crossItems)
        entries.push_back(std::make_unique<LegendEntry>(std::move(item), PdfMarker::cross));
    return pdfWrapRow(std::move(entries), 12, 4);
}

} // namespace qc
