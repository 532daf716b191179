/*
 * Paints the parts charts share with a QPainter: grid lines at chart values placed through a
 * PlotMapping, the plot border, and hover tooltips. A tooltip's text is split and measured by
 * tooltipLines, padded by tooltipSize and placed by tooltipBox, clear of rectangles such as those
 * markersNear builds. paintTooltip then draws the box and the lines. Every painting function saves
 * the painter first and restores it at the end, so the caller's pen, brush and font are left as
 * they were.
 */
#include "core/charts/chart_paint.h"

#include "core/charts/chart_geometry.h"

#include "core/theme/app_theme.h"
#include "core/utils/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qc::charts {

namespace {

// Dark slate on a light card, a lighter slate on a dark one, always under white text.
const QColor kTooltipOnLight(0x1E, 0x29, 0x3B, 235);
const QColor kTooltipOnDark(0x47, 0x55, 0x69, 240);

} // namespace

QFont chartFont(double pixelSize, bool bold)
{
    QFont font(QStringLiteral("Vazirmatn"));
    font.setPointSizeF(pixelSize * 0.75); // 96 dpi: 0.75 point a pixel
    font.setBold(bold);
    return font;
}

void paintGrid(QPainter &p, const PlotMapping &mapping, const std::vector<double> &xs, const std::vector<double> &ys)
{
    const QRectF plot = mapping.plot();
    // A line that maps a fraction of a pixel outside the plot, as an edge value can through
    // rounding, is still drawn: with plot left at 50, px 49.7 is drawn and 49.4 skipped.
    const double slack = 0.5;
    p.save();
    p.setPen(QPen(withAlpha(AppTheme::current().divider(), 0.4), 0.5));
    for (double x : xs) {
        const double px = mapping.toPixel(x, 0).x();
        if (px >= plot.left() - slack && px <= plot.right() + slack)
            p.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
    }
    for (double y : ys) {
        const double py = mapping.toPixel(0, y).y();
        if (py >= plot.top() - slack && py <= plot.bottom() + slack)
            p.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
    }
    p.restore();
}

void paintBorder(QPainter &p, const QRectF &plot)
{
    p.save();
    p.setPen(QPen(AppTheme::current().divider(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    p.restore();
}

QList<TooltipLine> tooltipLines(const QString &text, const QFont &font, double maxWidth)
{
    const QFontMetricsF fm(font);
    QList<TooltipLine> out;
    double top = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QRectF measured =
            fm.boundingRect(QRectF(0, 0, maxWidth, 10000), Qt::AlignHCenter | Qt::TextWordWrap, line);
        // An empty line still takes one line of height, so a blank line in the text leaves a gap.
        const double height = line.isEmpty() ? fm.height() : measured.height();
        // The width is capped at maxWidth, and top moves down by each height, so lines stack with
        // no space between them.
        out.append({line, userTextDirection(line), QRectF(0, top, std::min(measured.width(), maxWidth), height)});
        top += height;
    }
    return out;
}

namespace {

constexpr double kTooltipPad = 8;
constexpr double kTooltipGap = 10;
constexpr double kAnchorReach = 6;
constexpr double kClearance = 3;  // between a tooltip and a marker it keeps clear of

// The text area of a tooltip: as wide as its widest line, as tall as its lines.
QSizeF tooltipTextSize(const QList<TooltipLine> &lines)
{
    double width = 0, height = 0;
    for (const TooltipLine &line : lines) {
        width = std::max(width, line.box.width());
        height = std::max(height, line.box.bottom());
    }
    return {width, height};
}

double overlap(const QRectF &box, const std::vector<QRectF> &rects)
{
    double area = 0;
    for (const QRectF &r : rects) {
        const QRectF common = box.intersected(r);
        // A rectangle that misses the box adds no area; a part covered by two of the rectangles
        // counts twice.
        area += common.width() * common.height();
    }
    return area;
}

} // namespace

QSizeF tooltipSize(const QString &text, double pixelSize, double maxWidth)
{
    const QSizeF inner = tooltipTextSize(tooltipLines(text, chartFont(pixelSize), maxWidth));
    // Padding on all sides: a 100×30 text area makes a 116×46 box.
    return {inner.width() + 2 * kTooltipPad, inner.height() + 2 * kTooltipPad};
}

QRectF tooltipBox(QSizeF size, QPointF anchor, const std::vector<QRectF> &given, const QRectF &bounds)
{
    // The point itself is kept clear whatever the chart names.
    std::vector<QRectF> keepClear = given;
    keepClear.emplace_back(anchor - QPointF(kAnchorReach, kAnchorReach), QSizeF(2 * kAnchorReach, 2 * kAnchorReach));
    // Centred above the anchor with 10 pixels between: anchor (200, 100) and size 116×46 give top
    // left (142, 44).
    const QPointF wanted(anchor.x() - size.width() / 2, anchor.y() - kTooltipGap - size.height());
    const auto inside = [&](QPointF topLeft) {
        // Clamps a top left into bounds; when the box is wider or taller than bounds, the max
        // keeps it at the left or top edge.
        return QPointF(std::clamp(topLeft.x(), bounds.left(), std::max(bounds.left(), bounds.right() - size.width())),
                       std::clamp(topLeft.y(), bounds.top(), std::max(bounds.top(), bounds.bottom() - size.height())));
    };
    // A box clear of rectangles can be moved until an edge of it meets one of theirs or the
    // bounds: only those places, and the wanted ones, need to be tried.
    std::vector<double> xs{wanted.x(), bounds.left(), bounds.right() - size.width()};
    // Below the anchor is also tried, for a point too near the top to have room above.
    std::vector<double> ys{wanted.y(), anchor.y() + kTooltipGap, bounds.top(), bounds.bottom() - size.height()};
    for (const QRectF &r : keepClear) {
        // Each rectangle adds places where the box stands 3 pixels clear of one of its sides.
        xs.push_back(r.left() - size.width() - kClearance);
        xs.push_back(r.right() + kClearance);
        ys.push_back(r.top() - size.height() - kClearance);
        ys.push_back(r.bottom() + kClearance);
    }
    QRectF best;
    double bestOverlap = std::numeric_limits<double>::infinity(), bestDistance = 0;
    // Every x is paired with every y; the first box tried is always taken, since bestOverlap
    // starts infinite.
    for (double x : xs) {
        for (double y : ys) {
            const QRectF box(inside(QPointF(x, y)), size);
            const double covered = overlap(box, keepClear);
            const QPointF d = box.topLeft() - wanted;
            const double distance = std::hypot(d.x(), d.y());
            // Less covered area wins; within 1e-9 of the same area, the box nearer its wanted
            // place wins.
            if (covered < bestOverlap - 1e-9 || (covered <= bestOverlap + 1e-9 && distance < bestDistance)) {
                best = box;
                bestOverlap = covered;
                bestDistance = distance;
            }
        }
    }
    return best;
}

std::vector<QRectF> markersNear(const std::vector<QPointF> &points, int index, double reach, int nearest)
{
    std::vector<QRectF> out;
    if (index < 0 || index >= int(points.size()))
        return out;
    const QPointF at = points[size_t(index)];
    std::vector<std::pair<double, int>> byDistance;
    for (int i = 0; i < int(points.size()); ++i) {
        const QPointF d = points[size_t(i)] - at;
        byDistance.emplace_back(std::hypot(d.x(), d.y()), i);
    }
    // The point itself, at distance 0, takes one kept place, hence the +1: with index 5 and
    // nearest 4, the five closest including itself are kept; a negative nearest keeps only it.
    const size_t kept = std::min(byDistance.size(), size_t(std::max(0, nearest)) + 1);
    std::partial_sort(byDistance.begin(), byDistance.begin() + qsizetype(kept), byDistance.end());
    // The points before and after in the list are always added, however far away they are drawn.
    std::vector<int> chosen{index - 1, index + 1};
    for (size_t k = 0; k < kept; ++k)
        chosen.push_back(byDistance[k].second);
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (int i : chosen) {
        // Neighbour indexes outside the list (-1 for the first point) and points with no finite
        // position get no square.
        if (i < 0 || i >= int(points.size()) || !std::isfinite(points[size_t(i)].x()) ||
            !std::isfinite(points[size_t(i)].y()))
            continue;
        out.emplace_back(points[size_t(i)] - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    }
    return out;
}

QRectF paintTooltip(QPainter &p, QPointF anchor, const QString &text, const QRectF &bounds, double pixelSize,
                    double maxWidth, const std::vector<QRectF> &keepClear)
{
    const QFont font = chartFont(pixelSize);
    p.save();
    p.setFont(font);
    const QList<TooltipLine> lines = tooltipLines(text, font, maxWidth);
    // Every line is drawn in a rectangle as wide as the widest one, so centring lines them up on
    // one axis.
    const double width = tooltipTextSize(lines).width();
    // tooltipSize measures with chartFont(pixelSize) too, so the box fits the lines measured here.
    const QRectF box = tooltipBox(tooltipSize(text, pixelSize, maxWidth), anchor, keepClear, bounds);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::current().isDark() ? kTooltipOnDark : kTooltipOnLight);
    p.drawRoundedRect(box, 6, 6);
    p.setPen(Qt::white);
    for (const TooltipLine &line : lines) {
        QTextOption option(Qt::AlignHCenter);
        option.setTextDirection(line.direction);
        option.setWrapMode(QTextOption::WordWrap);
        p.drawText(QRectF(box.left() + kTooltipPad, box.top() + kTooltipPad + line.box.top(), width, line.box.height()),
                   line.text, option);
    }
    p.restore();
    return box;
}

} // namespace qc::charts
