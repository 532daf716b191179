/*
 * Builds the data behind the validation chart and answers the canvas's geometry questions. The
 * factories drop non-finite points, then set the axis ranges: scatterWithLine pads them by 8%, and
 * elisa fixes its own range with limit lines. Tick positions, labels, the plot rectangle, x-label
 * placement, pixel mapping and hit testing are all worked out fresh from the widget size on each
 * call, with nothing cached. interpolate blends two models for the canvas's change animation.
 */
#include "features/validation/charts/validation_chart_model.h"

#include "core/charts/chart_paint.h"
#include "core/utils/numbers.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace qc {

namespace {

// Each side of a range is widened by 8% of its span.
constexpr double kMarginShare = 0.08;
constexpr int kTickParts = 5;
constexpr double kPlotTop = 8;
constexpr double kPlotRight = 12;  // room for the last bottom label

bool finitePoint(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

std::vector<QPointF> finiteOnly(std::vector<QPointF> points)
{
    // A point with a NaN or infinite coordinate could not be mapped to a pixel, so it is dropped.
    std::erase_if(points, [](QPointF p) { return !finitePoint(p); });
    return points;
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

QPointF lerp(QPointF a, QPointF b, double t)
{
    return {lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t)};
}

Range lerp(Range a, Range b, double t)
{
    return {lerp(a.lo, b.lo, t), lerp(a.hi, b.hi, t)};
}

// The y = x line across the finite expected values: expected 2, 10 and 5 give (2, 2) to (10, 10).
// It is empty when none of them are finite.
std::vector<QPointF> identityLine(const std::vector<double> &expected)
{
    std::vector<double> finite;
    for (double e : expected)
        if (std::isfinite(e))
            finite.push_back(e);
    if (finite.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(finite.begin(), finite.end());
    return {QPointF(*lo, *lo), QPointF(*hi, *hi)};
}

double niceStepOf(Range r)
{
    return charts::niceStep(r.hi - r.lo, kTickParts);
}

// Every dilution has its label; a list far longer than any plate gets one every few dilutions
// (a whole 1-2-5 step), so that the labels and grid still reach the last one.
double elisaXStep(Range r)
{
    constexpr double kEveryDilution = 50;
    const double span = r.hi - r.lo;
    // A span of 50 or less gets a tick at every dilution index. Longer spans get a nice step aimed
    // at about 20 ticks, never below 1.
    return span <= kEveryDilution ? 1.0 : std::max(1.0, charts::niceStep(span, 20));
}

} // namespace

const QColor ValidationChartModel::kDataColor{0x25, 0x63, 0xEB};
const QColor ValidationChartModel::kLineColor{0xF5, 0x9E, 0x0B};
const QColor ValidationChartModel::kTubeColor{0x14, 0xB8, 0xA6};
const QColor ValidationChartModel::kLimitColor{0xEF, 0x44, 0x44};
const QColor ValidationChartModel::kTargetColor{0x22, 0xC5, 0x5E};

Range bounds(const std::vector<double> &values)
{
    bool any = false;
    double lo = 0.0;
    double hi = 0.0;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        // The first finite value seeds both lo and hi; after that they only widen.
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    // No finite values at all gives a default range of 0 to 1.
    if (!any)
        return {0.0, 1.0};
    // A single value has no span to pad, so it is opened by 1 on each side: 5 becomes 4 to 6, and
    // with the 8% margin of 0.16, 3.84 to 6.16.
    if (lo == hi) {
        lo -= 1.0;
        hi += 1.0;
    }
    const double margin = (hi - lo) * kMarginShare;
    if (!std::isfinite(margin))
        return {lo, hi};  // a span beyond the largest double: no room to widen
    return {lo - margin, hi + margin};
}

ValidationChartModel ValidationChartModel::scatterWithLine(const QString &xTitle, std::vector<QPointF> data,
                                                           const QString &yTitle, std::vector<QPointF> line,
                                                           QColor dataColor)
{
    ValidationChartModel m;
    m.m_data = finiteOnly(std::move(data));
    // Without at least one finite data point there is nothing to draw; the line alone never makes
    // a chart.
    if (m.m_data.empty())
        return ValidationChartModel();
    m.m_line = finiteOnly(std::move(line));
    m.m_dataColor = dataColor;
    m.m_xTitle = xTitle;
    m.m_yTitle = yTitle;
    std::vector<double> xs, ys;
    xs.reserve(m.m_data.size() + m.m_line.size());
    ys.reserve(xs.capacity());
    // Both ranges cover the data and the line together, so neither is clipped by the plot.
    for (const std::vector<QPointF> *series : {&m.m_data, &m.m_line}) {
        for (QPointF p : *series) {
            xs.push_back(p.x());
            ys.push_back(p.y());
        }
    }
    m.m_x = bounds(xs);
    m.m_y = bounds(ys);
    return m;
}

// (expected, value) of every entry over the identity line across the expected range; empty
// below two entries.
template <typename Entry, typename Value>
ValidationChartModel identityScatter(const QList<Entry> &entries, Value value, const QString &yTitle, QColor color)
{
    // A single entry cannot show a trend, so fewer than two gives an empty chart.
    if (entries.size() < 2)
        return ValidationChartModel();
    std::vector<QPointF> data;
    std::vector<double> expected;
    data.reserve(size_t(entries.size()));
    expected.reserve(size_t(entries.size()));
    for (const Entry &e : entries) {
        data.emplace_back(e.expected, value(e));
        expected.push_back(e.expected);
    }
    return ValidationChartModel::scatterWithLine(QStringLiteral("Expected"), std::move(data), yTitle,
                                                 identityLine(expected), color);
}

ValidationChartModel ValidationChartModel::linearity(const QList<LinearityPoint> &points)
{
    return identityScatter(points, [](const LinearityPoint &p) { return p.observed; }, QStringLiteral("Observed"),
                           kDataColor);
}

ValidationChartModel ValidationChartModel::cellLin(const QList<CellLinPoint> &tubes)
{
    return identityScatter(tubes, [](const CellLinPoint &t) { return t.mean; }, QStringLiteral("Mean"), kTubeColor);
}

ValidationChartModel ValidationChartModel::regression(const QList<double> &xs, const QList<double> &ys,
                                                      const RegressionResult &result)
{
    // Fewer than three points in the regression result gives no chart.
    if (result.n < 3)
        return ValidationChartModel();
    // Pairs are taken only up to the shorter list. Non-finite points stay in data here, and
    // scatterWithLine drops them.
    const qsizetype n = std::min(xs.size(), ys.size());
    std::vector<QPointF> data;
    std::vector<double> usedX;
    for (qsizetype i = 0; i < n; ++i) {
        data.emplace_back(xs[i], ys[i]);
        if (std::isfinite(xs[i]))
            usedX.push_back(xs[i]);
    }
    std::vector<QPointF> line;
    if (!usedX.empty()) {
        const auto [lo, hi] = std::minmax_element(usedX.begin(), usedX.end());
        // The fitted line runs between the smallest and largest finite x, at y = slope × x +
        // intercept.
        line = {QPointF(*lo, result.slope * *lo + result.intercept), QPointF(*hi, result.slope * *hi + result.intercept)};
    }
    return scatterWithLine(QStringLiteral("روش مرجع (X)"), std::move(data), QStringLiteral("روش آزمون (Y)"),
                           std::move(line));
}

ValidationChartModel ValidationChartModel::elisa(const QList<ElisaLinPoint> &dilutions)
{
    if (dilutions.size() < 2)
        return ValidationChartModel();
    ValidationChartModel m;
    m.m_elisa = true;
    m.m_connected = true;
    std::vector<QPointF> data;
    // x is the dilution's index, not its factor; the labels turn it into 1:2^i.
    for (qsizetype i = 0; i < dilutions.size(); ++i)
        data.emplace_back(double(i), dilutions[i].recovery);
    m.m_data = finiteOnly(std::move(data));
    if (m.m_data.empty())
        return ValidationChartModel();
    double lowest = m.m_data.front().y();
    double highest = lowest;
    for (QPointF p : m.m_data) {
        lowest = std::min(lowest, p.y());
        highest = std::max(highest, p.y());
    }
    // The x range covers every index, including a dilution whose recovery was dropped as
    // non-finite.
    m.m_x = {0.0, double(dilutions.size() - 1)};
    // The y range is at least 60 to 140. It grows in multiples of 10 to keep 10 clear of the
    // extremes: a lowest of 45 gives floor(35 / 10) × 10 = 30, and a highest of 137 gives 150.
    m.m_y = {std::min(60.0, std::floor((lowest - 10.0) / 10.0) * 10.0),
             std::max(140.0, std::ceil((highest + 10.0) / 10.0) * 10.0)};
    // Dashed lines at 80% and 120% in the limit colour, and a solid line at 100% in the target
    // colour.
    m.m_extraLines = {
        {120.0, kLimitColor, true, 1.0},
        {80.0, kLimitColor, true, 1.0},
        {100.0, kTargetColor, false, 1.0},
    };
    return m;
}

std::vector<double> ValidationChartModel::xTicks() const
{
    if (isEmpty())
        return {};
    if (m_elisa)
        return charts::ticks(m_x.lo, m_x.hi, elisaXStep(m_x));
    return charts::ticks(m_x.lo, m_x.hi, niceStepOf(m_x));
}

std::vector<double> ValidationChartModel::yTicks() const
{
    if (isEmpty())
        return {};
    return charts::ticks(m_y.lo, m_y.hi, niceStepOf(m_y));
}

std::vector<QString> ValidationChartModel::xLabels() const
{
    const std::vector<double> ticks = xTicks();
    if (!m_elisa)
        return charts::tickLabels(ticks, niceStepOf(m_x));
    std::vector<QString> out;
    out.reserve(ticks.size());
    for (double x : ticks)
        out.push_back(QStringLiteral("1:") + Numbers::formatTrimmed(std::pow(2.0, std::round(x))));
    return out;
}

std::vector<QString> ValidationChartModel::yLabels() const
{
    std::vector<QString> out = charts::tickLabels(yTicks(), niceStepOf(m_y));
    if (m_elisa) {
        for (QString &label : out)
            label += QStringLiteral("٪");
    }
    return out;
}

QRectF ValidationChartModel::plotRect(QSizeF size) const
{
    // The left side holds the y title and tick labels, and the bottom holds tick labels and the x
    // title. Both dimensions are at least 1, so a tiny widget still gets a valid mapping.
    const double left = titleBand() + leftBand();
    const double bottom = size.height() - bottomBand() - titleBand();
    return QRectF(left, kPlotTop, std::max(1.0, size.width() - left - kPlotRight), std::max(1.0, bottom - kPlotTop));
}

std::vector<ValidationChartModel::PlacedLabel> ValidationChartModel::xLabelPlaces(QSizeF size) const
{
    const QFontMetricsF fm(charts::chartFont(kTickFontPx));
    const charts::PlotMapping map = mapping(size);
    const std::vector<double> xs = xTicks();
    const std::vector<QString> labels = xLabels();
    std::vector<PlacedLabel> out;
    double lastRight = -1e9;
    for (std::size_t i = 0; i < xs.size() && i < labels.size(); ++i) {
        // The extra pixel keeps the measured text from clipping at the box edge.
        const QSizeF box(fm.horizontalAdvance(labels[i]) + 1, fm.height());
        const QRectF place = charts::labelBoxWithin(map.toPixel(xs[i], 0).x(), map.plot().bottom() + kLabelGap, box,
                                                    0, size.width());
        // A label that would come within 4 pixels of the last one kept is skipped, which thins
        // crowded ticks from left to right.
        if (place.left() < lastRight + 4)
            continue;
        out.push_back({place, labels[i]});
        lastRight = place.right();
    }
    return out;
}

charts::PlotMapping ValidationChartModel::mapping(QSizeF size) const
{
    return charts::PlotMapping(m_x.lo, m_x.hi, m_y.lo, m_y.hi, plotRect(size));
}

QPointF ValidationChartModel::dataPixel(int index, QSizeF size) const
{
    // at() throws for an index outside the data.
    return mapping(size).toPixel(m_data.at(size_t(index)));
}

std::optional<int> ValidationChartModel::pointAt(QPointF pos, QSizeF size) const
{
    const charts::PlotMapping map = mapping(size);
    std::vector<QPointF> pixels;
    pixels.reserve(m_data.size());
    // Pixel positions are recomputed from the size on each call; the nearest point within
    // kTouchRadius counts as hit.
    for (QPointF p : m_data)
        pixels.push_back(map.toPixel(p));
    return charts::nearestPoint(pixels, pos, kTouchRadius);
}

QString ValidationChartModel::tooltip(int index) const
{
    const QPointF p = m_data.at(size_t(index));
    return Numbers::significant(p.x(), 2) + QStringLiteral("; ") + Numbers::significant(p.y(), 2);
}

ValidationChartModel ValidationChartModel::interpolate(const ValidationChartModel &from,
                                                       const ValidationChartModel &to, double t)
{
    // Returns the new chart outright at the end, when either chart is empty, or when switching
    // between the dilution chart and a scatter, since their axes do not match.
    if (t >= 1.0 || from.isEmpty() || to.isEmpty() || from.m_elisa != to.m_elisa)
        return to;
    t = std::max(t, 0.0);
    ValidationChartModel out = to;
    out.m_x = lerp(from.m_x, to.m_x, t);
    out.m_y = lerp(from.m_y, to.m_y, t);
    // Only points both charts share move. Extra new points stand at their final place from the
    // start, and points beyond the new count simply disappear.
    const size_t common = std::min(from.m_data.size(), to.m_data.size());
    for (size_t i = 0; i < common; ++i)
        out.m_data[i] = lerp(from.m_data[i], to.m_data[i], t);
    // The line moves only when both lines have the same number of points; otherwise the new line
    // shows at once.
    if (from.m_line.size() == to.m_line.size()) {
        for (size_t i = 0; i < to.m_line.size(); ++i)
            out.m_line[i] = lerp(from.m_line[i], to.m_line[i], t);
    }
    return out;
}

} // namespace qc
