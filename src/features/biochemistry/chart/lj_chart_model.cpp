/*
 * Turns the evaluated results of one analyte into everything the Levey-Jennings canvas draws and
 * hit-tests: coloured points, a centre and spread, the y range, the reference lines and where
 * their labels stand, the pixel mapping, a thinned drawable subset of long series, hover and tap
 * targets, tooltips and animation frames. takeIntoRange keeps running counts and a running high
 * and low as points arrive. placeRange turns those into m_yMin and m_yMax, so the constructor and
 * extendTo call it once after their points are taken in. Every pixel method goes through toPixel,
 * and an empty model yields no lines, grid, hits or visible parts.
 */
#include "features/biochemistry/chart/lj_chart_model.h"

#include "core/charts/chart_geometry.h"
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/utils/numbers.h"
#include "features/biochemistry/biochem_service.h"
#include "features/biochemistry/lot_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace qc {

namespace {

// One reference line, placed at the centre plus k spreads.
struct RefLineSpec {
    int k;            // multiple of the spread
    // A colour name parsed by QColor in referenceLines().
    const char *rgb;
    const char *name; // null for the mean
    // The side of the frame the label stands on; labelGutters and labelBoxes group the lines by
    // it.
    bool labelLeft;
};

// Labels alternate between the two ends so that neighbouring ones never overlap.
constexpr RefLineSpec kRefLines[] = {
    {3, "#EF4444", "+3SD", true},  {2, "#F59E0B", "+2SD", false}, {1, "#16A34A", "+1SD", true},
    {0, "#9333EA", nullptr, false}, {-1, "#16A34A", "-1SD", true}, {-2, "#F59E0B", "-2SD", false},
    {-3, "#EF4444", "-3SD", true},
};

// Linear blend: t = 0 gives a and t = 1 gives b, e.g. a = 2, b = 6, t = 0.25 gives 3.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

// Reject and warning get their own colours; accept, and any value outside the listed cases, falls
// through to the success colour.
QColor ljVerdictColor(QcVerdict verdict)
{
    switch (verdict) {
    case QcVerdict::reject:
        return colors::error;
    case QcVerdict::warning:
        return colors::warning;
    case QcVerdict::accept:
        break;
    }
    return colors::success;
}

// flagged follows LjChartModel::isFlagged of the same verdict, so colour and tappability come from
// one value.
LjPoint ljPoint(double value, double z, QcVerdict verdict, bool notConfirmed)
{
    LjPoint p;
    p.value = value;
    p.z = z;
    p.color = ljVerdictColor(verdict);
    p.flagged = LjChartModel::isFlagged(verdict);
    p.notConfirmed = notConfirmed;
    return p;
}

// The centre and spread are stored as given, NaN included; isEmpty() is what keeps such a model
// off the chart.
LjChartModel::LjChartModel(std::vector<LjPoint> points, double centre, double spread, bool centreIsTarget)
    : m_points(std::move(points)), m_centre(centre), m_spread(spread), m_centreIsTarget(centreIsTarget)
{
    for (const LjPoint &p : m_points)
        takeIntoRange(p);
    placeRange();
}

namespace {

// A value the chart can place: finite and within what the program carries. A value stored by an
// older version beyond that (1e300) is left off the chart rather than flattening every other point.
bool drawable(double value)
{
    return std::isfinite(value) && std::abs(value) <= Numbers::largestMagnitude;
}

} // namespace

// The counts include every point, drawable or not; only drawable values move the high and low.
void LjChartModel::takeIntoRange(const LjPoint &point)
{
    m_flagged += point.flagged ? 1 : 0;
    m_notConfirmed += point.notConfirmed ? 1 : 0;
    const double value = point.value;
    if (!drawable(value))
        return;
    // The first drawable value seeds both ends, so the range never depends on an arbitrary
    // starting high or low.
    if (!m_anyFinite) {
        m_high = m_low = value;
        m_anyFinite = true;
        return;
    }
    m_high = std::max(m_high, value);
    m_low = std::min(m_low, value);
}

// With centre 100, spread 5 and a span of 3.2, the band is 84..116; a value at 80 lowers the
// bottom to 80, and both ends then move out by kRangePad of the 36 between them.
void LjChartModel::placeRange()
{
    // A fixed 0..1 range keeps toPixel's span positive even for an empty model.
    if (isEmpty()) {
        m_yMin = 0;
        m_yMax = 1;
        return;
    }
    // The range covers centre +- 3.2 spread and every finite value: the same as taking the values
    // into it one by one, since the running max and min keep the first of equal values.
    double top = m_centre + kRangeSpan * m_spread;
    double bottom = m_centre - kRangeSpan * m_spread;
    if (m_anyFinite) {
        top = std::max(top, m_high);
        bottom = std::min(bottom, m_low);
    }
    const double pad = kRangePad * (top - bottom);
    m_yMin = bottom - pad;
    m_yMax = top + pad;
}

namespace {

// The centre and spread of the chart of qc: the profile's mean and SD, else the statistics';
// and whether the centre is the profile's (the target's).
std::tuple<double, double, bool> centreAndSpread(const AnalyteQc &qc)
{
    // Centre and spread are chosen separately: a profile with an SD but no mean gives the
    // statistics' mean with the profile's SD, and the flag stays false.
    const std::optional<LotProfile> &profile = qc.profile;
    const bool target = profile && profile->mean;
    return {target ? *profile->mean : qc.stats.mean, profile && profile->sd ? *profile->sd : qc.stats.sd, target};
}

// Rejected entries become not-confirmed points, which are drawn as crosses and left off the line.
LjPoint ljPointOf(const EvaluatedPoint &p)
{
    return ljPoint(p.entry.value, p.z, p.result.verdict, p.entry.isRejected);
}

} // namespace

LjChartModel LjChartModel::fromQc(const AnalyteQc &qc)
{
    const auto [centre, spread, target] = centreAndSpread(qc);
    std::vector<LjPoint> points;
    points.reserve(qc.points.size());
    for (const EvaluatedPoint &p : qc.points)
        points.push_back(ljPointOf(p));
    return LjChartModel(std::move(points), centre, spread, target);
}

// Assumes the points already held are the start of qc's series: only the points past the current
// count are appended. If qc has no more points, only the centre, spread and range change. The high
// and low are never reset, so the range can only widen.
void LjChartModel::extendTo(const AnalyteQc &qc)
{
    std::tie(m_centre, m_spread, m_centreIsTarget) = centreAndSpread(qc);
    for (qsizetype i = qsizetype(m_points.size()); i < qc.points.size(); ++i) {
        m_points.push_back(ljPointOf(qc.points.at(i)));
        takeIntoRange(m_points.back());
    }
    placeRange();
}

bool LjChartModel::isEmpty() const
{
    // Written so that a NaN spread or centre also counts as "no chart".
    return m_points.empty() || !(m_spread > 0) || !std::isfinite(m_spread) || !std::isfinite(m_centre);
}

// The confirmed, drawable points in order; these are the ones the line joins.
std::vector<int> LjChartModel::includedSeries() const
{
    std::vector<int> out;
    for (int i = 0; i < int(m_points.size()); ++i)
        if (!m_points[i].notConfirmed && drawable(m_points[i].value))
            out.push_back(i);
    return out;
}

// The rejected but drawable points, drawn as crosses apart from the line.
std::vector<int> LjChartModel::notConfirmedSeries() const
{
    std::vector<int> out;
    for (int i = 0; i < int(m_points.size()); ++i)
        if (m_points[i].notConfirmed && drawable(m_points[i].value))
            out.push_back(i);
    return out;
}

bool LjChartModel::anyFlagged() const
{
    return m_flagged > 0;
}

bool LjChartModel::anyNotConfirmed() const
{
    return m_notConfirmed > 0;
}

// At least 1, so a single point maps to the plot's left edge instead of dividing by zero; five
// points give 4.
double LjChartModel::xMax() const
{
    return std::max(double(m_points.size()) - 1.0, 1.0);
}

// Built anew on each call in the order of kRefLines, from +3 down to -3; labelGutters, labelBoxes
// and the canvas all index labels and boxes by this order.
std::vector<LjRefLine> LjChartModel::referenceLines() const
{
    std::vector<LjRefLine> out;
    for (const RefLineSpec &spec : kRefLines) {
        LjRefLine line;
        line.value = m_centre + spec.k * m_spread;
        line.color = QColor(QString::fromLatin1(spec.rgb));
        // The mean line names whose mean it is, as the tiles, the history and the report do.
        const QString name = spec.name ? QString::fromLatin1(spec.name)
                                       : (m_centreIsTarget ? figureNames::targetMean : figureNames::dataMean);
        // The spaces at both ends widen the measured label, so the background filled behind it
        // reaches past the text.
        line.label = QLatin1Char(' ') + name + QStringLiteral(" = ") + Numbers::figure(line.value, 2)
                     + QLatin1Char(' ');
        line.labelLeft = spec.labelLeft;
        // Only the mean line is solid and thicker.
        line.dashed = spec.k != 0;
        line.width = spec.k != 0 ? 1.2 : 2.5;
        out.push_back(line);
    }
    return out;
}

// Each side gets the width of its widest label, rounded up, plus kLabelGap; lines with no size
// given add nothing, and an empty model gets zero gutters.
LjChartModel::LabelGutters LjChartModel::labelGutters(const std::vector<QSizeF> &sizes) const
{
    LabelGutters out;
    if (isEmpty())
        return out;
    const std::vector<LjRefLine> lines = referenceLines();
    for (size_t k = 0; k < lines.size() && k < sizes.size(); ++k) {
        double &side = lines[k].labelLeft ? out.left : out.right;
        side = std::max(side, std::ceil(sizes[k].width()) + kLabelGap);
    }
    return out;
}

// For each side, each label first wants to be centred on its line's pixel height. stackLabels then
// moves overlapping labels apart inside the frame. Left labels end kLabelGap before the frame, and
// right ones start kLabelGap after it.
std::vector<QRectF> LjChartModel::labelBoxes(const QRectF &plot, const QRectF &frame,
                                             const std::vector<QSizeF> &sizes) const
{
    const std::vector<LjRefLine> lines = referenceLines();
    std::vector<QRectF> placed(lines.size());
    for (const bool left : {true, false}) {
        std::vector<size_t> side;
        std::vector<double> wanted, heights;
        for (size_t k = 0; k < lines.size(); ++k) {
            if (lines[k].labelLeft != left)
                continue;
            const QSizeF size = k < sizes.size() ? sizes[k] : QSizeF();
            side.push_back(k);
            wanted.push_back(toPixel(0, lines[k].value, plot).y() - size.height() / 2);
            heights.push_back(size.height());
        }
        // Lines drawn close together by a far result keep their labels apart, in their order.
        const std::vector<double> tops = charts::stackLabels(wanted, heights, frame.top(), frame.bottom(), 2.0);
        for (size_t j = 0; j < side.size(); ++j) {
            const size_t k = side[j];
            const QSizeF size = k < sizes.size() ? sizes[k] : QSizeF();
            const double x = left ? frame.left() - kLabelGap - size.width() : frame.right() + kLabelGap;
            placed[k] = QRectF(x, tops[j], size.width(), size.height());
        }
    }
    return placed;
}

// Every whole x from 0 to n - 1, one per result.
std::vector<int> LjChartModel::xTicks() const
{
    std::vector<int> out;
    for (int i = 0; i < int(m_points.size()); ++i)
        out.push_back(i);
    return out;
}

// Aims at about six grid lines across the padded range.
std::vector<double> LjChartModel::yGrid() const
{
    const double range = m_yMax - m_yMin;
    if (isEmpty() || !(range > 0) || !std::isfinite(range))
        return {};
    return charts::ticks(m_yMin, m_yMax, charts::niceStep(range, 6));
}

// Pixel y grows downwards, so y is flipped: with yMin 80, yMax 120 and a plot 100 high whose
// bottom is at 200, y = 100 maps to 150.
QPointF LjChartModel::toPixel(double x, double y, const QRectF &plot) const
{
    const double px = plot.left() + x / xMax() * plot.width();
    const double span = m_yMax - m_yMin;
    const double py = span > 0 ? plot.bottom() - (y - m_yMin) / span * plot.height() : plot.center().y();
    return {px, py};
}

QPointF LjChartModel::pointPosition(int index, const QRectF &plot) const
{
    return toPixel(index, m_points.at(index).value, plot);
}

// Cuts the series down to what a plot of this width can show. It returns a polyline or per-column
// strokes for the line, a thinned set of dots, and every cross.
LjVisible LjChartModel::visible(const QRectF &plot) const
{
    LjVisible out;
    if (isEmpty())
        return out;
    const std::vector<int> included = includedSeries();
    out.crosses = notConfirmedSeries();
    const double columns = std::max(1.0, plot.width());

    // Up to two points per pixel column are joined directly; a plot 300 wide draws up to 600
    // points as one polyline.
    if (double(included.size()) <= 2 * columns) {
        out.line.reserve(qsizetype(included.size()));
        for (int i : included)
            out.line.append(pointPosition(i, plot));
    } else {
        // Per pixel column: a stroke from its highest to its lowest point, and from its last point
        // to the first of the next column; together they cover the pixels of the full line.
        long column = std::numeric_limits<long>::min();
        QPointF first, last, low, high, previousLast;
        bool any = false;
        // Joins the previous column's last point to this column's first (not before the first
        // column), then adds the column's vertical stroke from its highest point to its lowest.
        auto flush = [&] {
            if (any)
                out.strokes.emplace_back(previousLast, first);
            out.strokes.emplace_back(high, low);
            previousLast = last;
            any = true;
        };
        for (int i : included) {
            const QPointF p = pointPosition(i, plot);
            // Points are grouped by the whole pixel column their x falls in.
            const long c = long(std::floor(p.x()));
            if (c != column) {
                if (column != std::numeric_limits<long>::min())
                    flush();
                column = c;
                first = last = low = high = p;
                continue;
            }
            last = p;
            // Pixels grow downwards: the lowest value has the largest y.
            if (p.y() > low.y())
                low = p;
            if (p.y() < high.y())
                high = p;
        }
        // There are more than two points here, so a column is always open and needs its closing
        // flush.
        flush();
    }

    // At most one point per pixel column: every point gets its dot.
    if (double(included.size()) <= columns) {
        out.dots = included;
        return out;
    }
    std::vector<int> flagged;
    const double cell = 9.0; // a dot's width
    // The cells over the plot (a point lies inside it) as one flat table: a point costs a lookup.
    const long left = long(std::floor(plot.left() / cell)), top = long(std::floor(plot.top() / cell));
    const long across = long(std::floor(plot.right() / cell)) - left + 1;
    const long down = long(std::floor(plot.bottom() / cell)) - top + 1;
    std::vector<char> grid(size_t(std::max(0L, across * down)), 0);
    std::unordered_set<qint64> outside;
    for (int i : included) {
        // Flagged points are never thinned away.
        if (m_points[size_t(i)].flagged) {
            flagged.push_back(i);
            continue;
        }
        const QPointF p = pointPosition(i, plot);
        const long cx = long(std::floor(p.x() / cell)) - left, cy = long(std::floor(p.y() / cell)) - top;
        bool fresh = false;
        // Points in the table's cells are marked in the flat grid; any others go by their cell key
        // in the hash set.
        if (cx >= 0 && cx < across && cy >= 0 && cy < down) {
            char &seen = grid[size_t(cy * across + cx)];
            fresh = !seen;
            seen = 1;
        } else {
            // The key packs the cell column into the high 32 bits and the row into the low 32
            // bits.
            fresh = outside.insert((qint64(cx) << 32) ^ qint64(quint32(cy))).second;
        }
        // Only the first unflagged point in each 9-pixel cell keeps a dot.
        if (fresh)
            out.dots.push_back(i);
    }
    // Flagged dots come last, so they are painted over the thinned ones.
    out.dots.insert(out.dots.end(), flagged.begin(), flagged.end());
    return out;
}

// Gives at most one index per series, the nearest within the radius: a confirmed point first, then
// a not-confirmed one, so up to two indices.
std::vector<int> LjChartModel::touchedPoints(QPointF pos, const QRectF &plot, double radius) const
{
    std::vector<int> out;
    if (isEmpty())
        return out;
    for (const std::vector<int> &series : {includedSeries(), notConfirmedSeries()}) {
        std::vector<QPointF> pixels;
        pixels.reserve(series.size());
        for (int i : series)
            pixels.push_back(pointPosition(i, plot));
        if (const std::optional<int> nearest = charts::nearestPoint(pixels, pos, radius))
            out.push_back(series[size_t(*nearest)]);
    }
    return out;
}

// The first flagged point among those touched wins, so a confirmed point is checked before a
// not-confirmed one at the same spot.
std::optional<int> LjChartModel::tapTarget(QPointF pos, const QRectF &plot) const
{
    for (int i : touchedPoints(pos, plot))
        if (m_points[i].flagged)
            return i;
    return std::nullopt;
}

// The value and Z to two decimals, then one more line if the point is not confirmed and one more
// if it can be clicked.
QString LjChartModel::tooltipText(int index) const
{
    const LjPoint &p = m_points.at(index);
    QString text = QStringLiteral("مقدار: ") + numberSpan(Numbers::format(p.value)) + QLatin1Char('\n') + QStringLiteral("Z=")
                   + Numbers::figure(p.z, 2);
    if (p.notConfirmed)
        text += QStringLiteral("\nخارج از محاسبات (تأییدنشده)");
    if (p.flagged)
        text += QStringLiteral("\nکلیک: نمایش در فهرست داده‌ها");
    return text;
}

// Below t = 1 the result is a copy of `to` with centre, spread, range and the shared points'
// values and z blended; a t below 0 counts as 0. A yMax going from 120 to 140 is 130 at t = 0.5.
LjChartModel LjChartModel::interpolate(const LjChartModel &from, const LjChartModel &to, double t)
{
    if (t >= 1.0 || from.isEmpty() || to.isEmpty())
        return to;
    t = std::max(t, 0.0);
    LjChartModel out = to;
    out.m_centre = lerp(from.m_centre, to.m_centre, t);
    out.m_spread = lerp(from.m_spread, to.m_spread, t);
    out.m_yMin = lerp(from.m_yMin, to.m_yMin, t);
    out.m_yMax = lerp(from.m_yMax, to.m_yMax, t);
    // Points that only `to` has keep their final place, and colours and flags always come from
    // `to`.
    const size_t common = std::min(from.m_points.size(), to.m_points.size());
    for (size_t i = 0; i < common; ++i) {
        out.m_points[i].value = lerp(from.m_points[i].value, to.m_points[i].value, t);
        out.m_points[i].z = lerp(from.m_points[i].z, to.m_points[i].z, t);
    }
    return out;
}

} // namespace qc
