/*
 * Computes the geometry of the CV trend chart from a list of months. It derives the y range and
 * its ticks, each month's point in chart units and in pixels, runs split at months without a CV, a
 * smooth curve per run, the point under a pointer, and a part-way model for the change animation.
 * Points, runs and interpolation all rest on hasPoint, so a month with a zero, negative or
 * non-finite CV is left out in every one of them alike. Pixel positions all go through mapping(),
 * which stretches x over 0..5 and y over 0..m_yMax across the plot rectangle.
 */
#include "features/dashboard/cv_trend_model.h"

#include "core/utils/numbers.h"

#include <algorithm>
#include <cmath>

namespace qc {

namespace {

// The repository stores 0 for a month with no usable CV, so that month fails this test just like
// NaN or an infinity.
bool isPoint(double cv) { return std::isfinite(cv) && cv > 0; }

} // namespace

CvTrendModel::CvTrendModel(std::vector<TrendItem> items) : m_items(std::move(items))
{
    double top = 0;
    for (const TrendItem &i : m_items)
        if (isPoint(i.cv) && i.cv > top)
            top = i.cv;
    // Gives 30% headroom above the highest point, e.g. a largest CV of 4.2 gives 5.46; with no
    // points top stays 0 and the range is 1.
    m_yMax = std::max(1.0, 1.3 * top);
    // A huge finite CV times 1.3 can overflow to infinity, which would break every pixel mapping.
    if (!std::isfinite(m_yMax))
        m_yMax = 1.0;
}

bool CvTrendModel::isEmpty() const
{
    return std::none_of(m_items.begin(), m_items.end(), [](const TrendItem &i) { return isPoint(i.cv); });
}

bool CvTrendModel::hasPoint(int month) const
{
    return month >= 0 && size_t(month) < m_items.size() && isPoint(m_items[size_t(month)].cv);
}

std::vector<double> CvTrendModel::yTicks() const
{
    // Labels carry no decimals, so the step is never below 1: no two labels read the same.
    const double step = std::max(1.0, charts::niceStep(m_yMax, 5));
    return charts::ticks(0, m_yMax, step);
}

QString CvTrendModel::yLabel(double value)
{
    return Numbers::fixed(value, 0) + QStringLiteral("٪");
}

QRectF CvTrendModel::plotRect(QSizeF size)
{
    // At width 300 the plot starts at x 40 and is 300 − 40 − 24 = 236 wide; the max keeps a tiny
    // widget from giving an empty or negative rectangle.
    const double top = 12, right = 24;
    return QRectF(kLeftRoom, top, std::max(1.0, size.width() - kLeftRoom - right),
                  std::max(1.0, size.height() - top - kBottomRoom));
}

QRectF CvTrendModel::monthLabelBox(int month, QSizeF label, QSizeF size) const
{
    const QRectF plot = plotRect(size);
    // The month index is the x value itself, so month 0 sits at the plot's left edge and month 5
    // at its right; the y passed here does not matter.
    const double cx = mapping(plot).toPixel(double(month), 0).x();
    return charts::labelBoxWithin(cx, plot.bottom() + 6, label, 0, size.width());
}

charts::PlotMapping CvTrendModel::mapping(const QRectF &plot) const
{
    return charts::PlotMapping(0, xMax(), 0, m_yMax, plot);
}

std::vector<QPointF> CvTrendModel::points() const
{
    std::vector<QPointF> out;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (hasPoint(int(i)))
            out.emplace_back(double(i), m_items[i].cv);
    return out;
}

std::vector<QPointF> CvTrendModel::pixelPoints(const QRectF &plot) const
{
    const charts::PlotMapping map = mapping(plot);
    std::vector<QPointF> out;
    for (const QPointF &p : points())
        out.push_back(map.toPixel(p));
    return out;
}

std::vector<std::vector<QPointF>> CvTrendModel::runs() const
{
    std::vector<std::vector<QPointF>> out;
    // Tracks whether the previous month had a point. For the CVs [2, 0, 3, 4, 0, 5] this gives the
    // runs {month 0}, {months 2, 3} and {month 5}.
    bool open = false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!hasPoint(int(i))) {
            open = false;
            continue;
        }
        if (!open)
            out.emplace_back();
        out.back().emplace_back(double(i), m_items[i].cv);
        open = true;
    }
    return out;
}

std::vector<std::vector<charts::CubicSegment>> CvTrendModel::curves() const
{
    std::vector<std::vector<charts::CubicSegment>> out;
    for (const std::vector<QPointF> &run : runs())
        if (run.size() >= 2)
            out.push_back(charts::monotoneCurve(run));
    return out;
}

std::optional<int> CvTrendModel::hovered(QPointF pos, const QRectF &plot) const
{
    const std::vector<QPointF> shown = points();
    const std::optional<int> nearest = charts::nearestPoint(pixelPoints(plot), pos, kTouchRadius);
    if (!nearest)
        return std::nullopt;
    // nearestPoint indexes pixelPoints, which is in the same order as points(), so that point's x
    // gives back the month. For the CVs [0, 2, 0, 3, …], index 1 is month 3.
    return int(shown.at(size_t(*nearest)).x());
}

QString CvTrendModel::tooltipText(int index) const
{
    // at() throws std::out_of_range for an index outside the months.
    const TrendItem &item = m_items.at(size_t(index));
    return item.label + QStringLiteral("\nCV=") + Numbers::figure(item.cv, 2, QStringLiteral("٪"));
}

CvTrendModel CvTrendModel::interpolate(const CvTrendModel &from, const CvTrendModel &to, double t)
{
    // Unequal month counts or an empty side give no in-between frame; the target shows at once.
    if (t >= 1.0 || from.m_items.size() != to.m_items.size() || from.isEmpty() || to.isEmpty())
        return to;
    t = std::max(t, 0.0);
    CvTrendModel out = to;
    for (size_t i = 0; i < out.m_items.size(); ++i)
        if (from.hasPoint(int(i)) && to.hasPoint(int(i)))
            out.m_items[i].cv = from.m_items[i].cv + (to.m_items[i].cv - from.m_items[i].cv) * t;
    // The axis moves too, e.g. from 5.2 to 7.8 it reaches 6.5 at t = 0.5.
    out.m_yMax = from.m_yMax + (to.m_yMax - from.m_yMax) * t;
    return out;
}

} // namespace qc
