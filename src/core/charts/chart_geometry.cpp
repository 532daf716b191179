/*
 * Computes the numbers that painted charts draw with: axis steps, ticks and labels, value-to-pixel
 * mapping, hit tests, thinned lines, monotone curves and label placement. Nothing is kept between
 * calls. Degenerate input (non-finite, empty or non-positive) returns a neutral value instead of
 * failing.
 */
#include "core/charts/chart_geometry.h"

#include "core/utils/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qc::charts {

double niceStep(double span, int parts)
{
    if (!(span > 0) || !std::isfinite(span) || parts < 1)
        return 1.0;
    const double raw = span / parts;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double residual = raw / magnitude;
    // Example: a span of 73 in 5 parts gives raw 14.6, magnitude 10 and residual 1.46, so the step
    // is 10. A span of 80 gives residual 1.6 and a step of 20.
    const double factor = residual < 1.5 ? 1.0 : residual < 3.0 ? 2.0 : residual < 7.0 ? 5.0 : 10.0;
    return factor * magnitude;
}

std::vector<double> ticks(double lo, double hi, double step)
{
    std::vector<double> out;
    if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi) || hi < lo)
        return out;
    // The slack lets ends that sit on a multiple of the step, up to rounding, count as inside: lo
    // 0.3, hi 1 and step 0.1 give eight ticks. At most 200 ticks are made.
    const double slack = step * 1e-9;
    for (double k = std::ceil((lo - slack) / step); k * step <= hi + slack && out.size() < 200; k += 1.0)
        out.push_back(k * step);
    return out;
}

int stepDecimals(double step)
{
    step = std::abs(step);
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    // The slack keeps 0.1 (a little above or below a tenth) at one decimal.
    const int decimals = -int(std::floor(std::log10(step) + 1e-9));
    return std::clamp(decimals, 0, 12);
}

std::vector<QString> tickLabels(const std::vector<double> &ticks, double step)
{
    const int decimals = stepDecimals(step);
    std::vector<QString> out;
    out.reserve(ticks.size());
    for (double t : ticks)
        out.push_back(Numbers::fixed(t, decimals));
    return out;
}

PlotMapping::PlotMapping(double xMin, double xMax, double yMin, double yMax, QRectF plot)
    : m_xMin(xMin), m_xMax(xMax), m_yMin(yMin), m_yMax(yMax), m_plot(plot)
{
}

QPointF PlotMapping::toPixel(QPointF v) const
{
    const double xs = m_xMax - m_xMin;
    const double ys = m_yMax - m_yMin;
    // A zero or negative span puts every value at the plot's centre on that axis instead of
    // dividing by it. y is flipped so that larger values sit higher.
    const double px = xs > 0 ? m_plot.left() + (v.x() - m_xMin) / xs * m_plot.width() : m_plot.center().x();
    const double py = ys > 0 ? m_plot.bottom() - (v.y() - m_yMin) / ys * m_plot.height() : m_plot.center().y();
    return {px, py};
}

std::optional<int> nearestPoint(const std::vector<QPointF> &points, QPointF pos, double radius)
{
    std::optional<int> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < int(points.size()); ++i) {
        const QPointF d = points[size_t(i)] - pos;
        const double distance = std::hypot(d.x(), d.y());
        // Only points within radius count, and the strict < keeps the earliest index on a tie.
        if (distance <= radius && distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QPolygonF columnExtremes(const QPolygonF &line)
{
    QPolygonF out;
    if (line.isEmpty())
        return out;
    const auto append = [&out](QPointF p) {
        if (out.isEmpty() || out.back() != p)
            out.append(p);
    };
    QPointF first, last, low, high;
    qsizetype lowAt = 0, highAt = 0;
    // Each pixel column keeps at most four points: its first, its lowest and highest in the order
    // they came, and its last. append drops a point equal to the one before it, e.g. when the
    // first point is also the high.
    const auto flush = [&] {
        append(first);
        append(lowAt <= highAt ? low : high);
        append(lowAt <= highAt ? high : low);
        append(last);
    };
    double column = std::floor(line.front().x());
    first = last = low = high = line.front();
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF p = line[i];
        const double c = std::floor(p.x());
        // Columns are whole pixels, taken as the floor of x. A column that comes back after
        // another is flushed again as a separate run.
        if (c != column) {
            flush();
            column = c;
            first = last = low = high = p;
            lowAt = highAt = i;
            continue;
        }
        last = p;
        // Pixels grow downwards: the lowest value has the largest y.
        if (p.y() > low.y()) {
            low = p;
            lowAt = i;
        }
        if (p.y() < high.y()) {
            high = p;
            highAt = i;
        }
    }
    flush();
    return out;
}

std::vector<CubicSegment> monotoneCurve(const std::vector<QPointF> &p)
{
    std::vector<CubicSegment> out;
    const size_t n = p.size();
    if (n < 2)
        return out;
    // Fritsch-Carlson: secant slopes, then tangents limited so that no piece overshoots.
    std::vector<double> secant(n - 1), tangent(n);
    for (size_t i = 0; i + 1 < n; ++i) {
        const double dx = p[i + 1].x() - p[i].x();
        secant[i] = dx != 0 ? (p[i + 1].y() - p[i].y()) / dx : 0.0;
    }
    tangent[0] = secant[0];
    tangent[n - 1] = secant[n - 2];
    for (size_t i = 1; i + 1 < n; ++i)
        tangent[i] = secant[i - 1] * secant[i] <= 0 ? 0.0 : (secant[i - 1] + secant[i]) / 2.0;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (secant[i] == 0) {
            tangent[i] = 0;
            tangent[i + 1] = 0;
            continue;
        }
        const double a = tangent[i] / secant[i];
        const double b = tangent[i + 1] / secant[i];
        const double h = a * a + b * b;
        // Ratios outside the circle of radius 3 are scaled back onto it, which keeps this piece
        // from overshooting.
        if (h > 9.0) {
            const double t = 3.0 / std::sqrt(h);
            tangent[i] = t * a * secant[i];
            tangent[i + 1] = t * b * secant[i];
        }
    }
    out.reserve(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        // Controls lie a third of the way along x, at the tangent's slope. E.g. (0,0) to (3,3)
        // with tangents of 1 gives controls (1,1) and (2,2).
        const double third = (p[i + 1].x() - p[i].x()) / 3.0;
        out.push_back({p[i], p[i] + QPointF(third, tangent[i] * third), p[i + 1] - QPointF(third, tangent[i + 1] * third),
                       p[i + 1]});
    }
    return out;
}

QPointF pointOn(const CubicSegment &s, double t)
{
    const double u = 1.0 - t;
    return u * u * u * s.start + 3 * u * u * t * s.control1 + 3 * u * t * t * s.control2 + t * t * t * s.end;
}

std::vector<double> stackLabels(const std::vector<double> &wanted, const std::vector<double> &size, double lo,
                                double hi, double gap)
{
    const std::size_t n = std::min(wanted.size(), size.size());
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return wanted[a] < wanted[b]; });
    // Groups of labels that touch, each laid out from its start: the start that puts its labels,
    // on the whole, where they want to be is the mean of their wanted places less their offsets.
    struct Group {
        std::size_t first, count;
        double start, length, offsetSum;
    };
    std::vector<Group> groups;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        groups.push_back(Group{k, 1, wanted[i], size[i], 0.0});
        while (groups.size() > 1) {
            Group &b = groups.back();
            Group &a = groups[groups.size() - 2];
            // Merging stops once the previous group, plus the gap, ends at or before this one's
            // start. The epsilon keeps groups that exactly touch apart.
            if (a.start + a.length + gap <= b.start + 1e-9)
                break;
            // b's labels follow a's: their offsets grow by a's length and the gap.
            const double shift = a.length + gap;
            a.offsetSum += b.offsetSum + shift * double(b.count);
            double wantedSum = 0;
            for (std::size_t j = a.first; j < a.first + a.count + b.count; ++j)
                wantedSum += wanted[order[j]];
            a.count += b.count;
            a.length += gap + b.length;
            // Example with gap 0 and sizes of 10: wants 0 and 5 overlap and the offsets are 0 and
            // 10. So start is (0 + 5 − 10) / 2 = −2.5, and the labels sit at −2.5 and 7.5.
            a.start = (wantedSum - a.offsetSum) / double(a.count);
            groups.pop_back();
        }
    }
    // Inside [lo, hi]: pushed up from the low end, then down from the high end; where the
    // labels cannot all fit, the low end wins.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const double floor = g == 0 ? lo : groups[g - 1].start + groups[g - 1].length + gap;
        groups[g].start = std::max(groups[g].start, floor);
    }
    for (std::size_t g = groups.size(); g-- > 0;) {
        const double ceiling = g + 1 == groups.size() ? hi : groups[g + 1].start - gap;
        groups[g].start = std::min(groups[g].start, ceiling - groups[g].length);
    }
    // This second clamp at the low end, and the forward pass after it, give back what the downward
    // pass took from lo and the gaps. That is why the low end wins.
    if (!groups.empty())
        groups.front().start = std::max(groups.front().start, lo);
    for (std::size_t g = 1; g < groups.size(); ++g)
        groups[g].start = std::max(groups[g].start, groups[g - 1].start + groups[g - 1].length + gap);
    // One place per label, up to the shorter of wanted and size, in input order.
    std::vector<double> out(n, 0.0);
    for (const Group &g : groups) {
        double at = g.start;
        for (std::size_t j = g.first; j < g.first + g.count; ++j) {
            out[order[j]] = at;
            at += size[order[j]] + gap;
        }
    }
    return out;
}

QRectF labelBoxWithin(double centreX, double top, QSizeF size, double lo, double hi)
{
    // The box is centred on centreX, then kept right of lo and left of hi. A box wider than hi −
    // lo starts at lo.
    double left = centreX - size.width() / 2;
    left = std::min(left, hi - size.width());
    left = std::max(left, lo);
    return QRectF(left, top, size.width(), size.height());
}

} // namespace qc::charts
