/*
 * Sorts sigma values into five tiers, each with a label, a range text and two palettes (screen and
 * PDF), and draws the values as a bar chart. SigmaBarModel holds the names, values and y range,
 * and works out all geometry from the widget size alone: the plot, the bars, the name boxes, the
 * placement of the reference-line labels and hit testing. This keeps painting and hovering in
 * agreement. SigmaBarChart keeps the current model and the one it animates from; setModel captures
 * the partly animated state, so a new model starts from what was on screen. The free sigmaBarChart
 * functions return a zero-size placeholder named "emptyChart" when there is nothing to draw.
 */
#include "features/validation/charts/sigma_bar_chart.h"

#include "core/charts/chart_animation.h"
#include "core/charts/chart_geometry.h"
#include "core/charts/chart_paint.h"
#include "core/theme/app_theme.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qc {

namespace sigmaTier {

// Each threshold is an inclusive lower bound: 6.0 is excellent and 5.99 is good. A NaN fails every
// comparison and falls to unacceptable.
SigmaTier forSigma(double sigma)
{
    if (sigma >= 6)
        return SigmaTier::excellent;
    if (sigma >= 5)
        return SigmaTier::good;
    if (sigma >= 4)
        return SigmaTier::moderate;
    if (sigma >= 3)
        return SigmaTier::poor;
    return SigmaTier::unacceptable;
}

// unacceptable, and any value outside the listed enumerators, falls through to the final return.
QString label(SigmaTier tier)
{
    switch (tier) {
    case SigmaTier::excellent: return QStringLiteral("عالی");
    case SigmaTier::good: return QStringLiteral("خوب");
    case SigmaTier::moderate: return QStringLiteral("متوسط");
    case SigmaTier::poor: return QStringLiteral("ضعیف");
    case SigmaTier::unacceptable: break;
    }
    return QStringLiteral("غیرقابل قبول");
}

// The range texts follow forSigma's thresholds in the same order.
QString range(SigmaTier tier)
{
    switch (tier) {
    case SigmaTier::excellent: return QStringLiteral("۶ و بالاتر");
    case SigmaTier::good: return QStringLiteral("۵ تا ۶");
    case SigmaTier::moderate: return QStringLiteral("۴ تا ۵");
    case SigmaTier::poor: return QStringLiteral("۳ تا ۴");
    case SigmaTier::unacceptable: break;
    }
    return QStringLiteral("کمتر از ۳");
}

QColor color(SigmaTier tier)
{
    switch (tier) {
    case SigmaTier::excellent: return QColor(0x22, 0xC5, 0x5E);
    case SigmaTier::good: return QColor(0x14, 0xB8, 0xA6);
    case SigmaTier::moderate: return QColor(0x3B, 0x82, 0xF6);
    case SigmaTier::poor: return QColor(0xF5, 0x9E, 0x0B);
    case SigmaTier::unacceptable: break;
    }
    return QColor(0xEF, 0x44, 0x44);
}

// The palette for PDF output; its last two tiers use the same colours as the screen palette.
QColor pdfColor(SigmaTier tier)
{
    switch (tier) {
    case SigmaTier::excellent: return QColor(0x16, 0xA3, 0x4A);
    case SigmaTier::good: return QColor(0x0D, 0x94, 0x88);
    case SigmaTier::moderate: return QColor(0x25, 0x63, 0xEB);
    case SigmaTier::poor: return QColor(0xF5, 0x9E, 0x0B);
    case SigmaTier::unacceptable: break;
    }
    return QColor(0xEF, 0x44, 0x44);
}

QList<SigmaTier> all()
{
    // Ordered from the best tier to the worst.
    return {SigmaTier::excellent, SigmaTier::good, SigmaTier::moderate, SigmaTier::poor, SigmaTier::unacceptable};
}

} // namespace sigmaTier

namespace {
// Pixel sizes: the band for the y-axis labels, the band for the names under the bars, the top and
// right margins, and the width of a bar.
constexpr double kLeftBand = 30, kBottomBand = 28, kTop = 12, kRight = 8, kBarWidth = 18;
constexpr double kLabelGap = 4;  // between the plot and a reference line's label beside it
constexpr double kLabelWidth = 120, kLabelSpacing = 6;  // the names under the bars

QString emptyName()
{
    return QStringLiteral("emptyChart");
}

QWidget *emptySigmaChart(QWidget *parent)
{
    auto *empty = new QWidget(parent);
    empty->setObjectName(emptyName());
    // A zero fixed size takes no room in a layout, while the object name still lets the
    // placeholder be found.
    empty->setFixedSize(0, 0);
    return empty;
}
} // namespace

SigmaBarModel SigmaBarModel::build(const QList<QString> &names, const QList<double> &sigmas)
{
    SigmaBarModel m;
    // Either list being empty gives an empty model, so the chart is not built.
    if (names.isEmpty() || sigmas.isEmpty())
        return m;
    m.names = names;
    m.sigmas = sigmas;
    const auto [lo, hi] = std::minmax_element(sigmas.cbegin(), sigmas.cend());
    // The range always covers 0 to 6.5 and leaves a unit of room beyond the extremes. For {2.3,
    // 4.8}, yMin = min(0, floor(1.3)) = 0 and yMax = max(6.5, 6) = 6.5. For {-0.4, 7.2}, the range
    // is -2 to 9, and zeroLine is set.
    m.yMin = std::min(0.0, std::floor(*lo - 1));
    m.yMax = std::max(6.5, std::ceil(*hi + 1));
    m.zeroLine = m.yMin < 0;
    return m;
}

QString SigmaBarModel::shortName(const QString &name)
{
    // A name of 11 or more characters becomes its first 9 characters plus "…". A name of 10
    // characters stays whole.
    return name.size() >= 11 ? name.left(9) + QStringLiteral("…") : name;
}

QString SigmaBarModel::label(int i) const
{
    return userText(shortName(names.value(i)));
}

QRectF SigmaBarModel::labelRect(int i, const QRectF &plot) const
{
    // Each bar gets an equal share of the plot width. With a plot 600 wide and 4 bars, the step is
    // 150 and the box is min(150 − 6, 120) = 120 wide, centred under its bar, 4 px below the plot.
    const double step = plot.width() / std::max(1, int(sigmas.size()));
    const double width = std::clamp(step - kLabelSpacing, 0.0, kLabelWidth);
    return QRectF(barRect(i, plot).center().x() - width / 2, plot.bottom() + 4, width, 16);
}

QString SigmaBarModel::fittedLabel(int i, const QRectF &plot, const QFont &font) const
{
    const QFontMetricsF fm(font);
    const double room = labelRect(i, plot).width();
    const QString whole = shortName(names.value(i));
    if (fm.horizontalAdvance(whole) <= room)
        return userText(whole);
    // Cut at the end of the name as written, a whole character at a time, with "…" after it.
    QString kept = whole.endsWith(QChar(0x2026)) ? whole.chopped(1) : whole;
    while (!kept.isEmpty()) {
        kept.chop(1);
        // Trailing blanks are removed, and so is a lone high surrogate left by the chop, so a
        // surrogate pair is never split before the "…".
        while (!kept.isEmpty() && (kept.back().isSpace() || kept.back().isHighSurrogate()))
            kept.chop(1);
        const QString cut = kept + QChar(0x2026);
        if (!kept.isEmpty() && fm.horizontalAdvance(cut) <= room)
            return userText(cut);
    }
    // Returned when not even one character and the "…" fit; that bar gets no name.
    return QString();
}

QString SigmaBarModel::tooltip(int i) const
{
    // The tooltip uses the full name, not the shortened one, and σ with one decimal.
    return names.value(i) + QStringLiteral("\nσ=") + Numbers::fixed(sigmas.value(i), 1);
}

QSizeF SigmaBarModel::refLabelSize()
{
    const QFontMetricsF fm(charts::chartFont(10, true));
    // The band fits the wider of the two reference texts in the bold 10-point chart font, plus 2
    // px, rounded up.
    return QSizeF(std::ceil(std::max(fm.horizontalAdvance(QStringLiteral(" Sigma 6 ")),
                                     fm.horizontalAdvance(QStringLiteral(" Sigma 3 "))) + 2),
                  fm.height());
}

QRectF SigmaBarModel::plotRect(QSizeF size)
{
    // The labels of the reference lines stand in a band of their own right of the plot.
    const double right = kLabelGap + refLabelSize().width() + kRight;
    // Both sides are kept at least 1, so the divisions in yToPixel and barRect never divide by
    // zero.
    return QRectF(kLeftBand, kTop, std::max(1.0, size.width() - kLeftBand - right),
                  std::max(1.0, size.height() - kTop - kBottomBand));
}

double SigmaBarModel::yToPixel(double y, const QRectF &plot) const
{
    // A linear map with yMin at the bottom edge and yMax at the top; it needs yMax > yMin, which
    // build's range always gives.
    return plot.bottom() - (y - yMin) / (yMax - yMin) * plot.height();
}

QRectF SigmaBarModel::barRect(int i, const QRectF &plot) const
{
    // Positions 0 … n-1 with half a step of room at either end.
    const int n = int(sigmas.size());
    const double step = plot.width() / std::max(1, n);
    const double cx = plot.left() + step * (i + 0.5);
    // A bar spans from zero to its value, so a negative sigma hangs below the zero line.
    const double top = yToPixel(std::max(0.0, sigmas[i]), plot);
    const double bottom = yToPixel(std::min(0.0, sigmas[i]), plot);
    // A zero value still shows as a 1-pixel line.
    return QRectF(cx - kBarWidth / 2, top, kBarWidth, std::max(1.0, bottom - top));
}

std::optional<int> SigmaBarModel::barAt(QPointF pos, QSizeF size) const
{
    const QRectF plot = plotRect(size);
    for (int i = 0; i < int(sigmas.size()); ++i) {
        // The hit area extends 4 px beyond the bar on each side, so a thin or short bar is still
        // easy to hover.
        if (barRect(i, plot).adjusted(-4, -4, 4, 4).contains(pos))
            return i;
    }
    return std::nullopt;
}

std::vector<SigmaBarModel::RefLabel> SigmaBarModel::refLabels(QSizeF size, QSizeF labelSize) const
{
    const QRectF plot = plotRect(size);
    const double h = labelSize.height();
    std::vector<RefLabel> out;
    for (const auto &[value, color, text] : {std::tuple{6.0, QColor(0x22, 0xC5, 0x5E), QStringLiteral(" Sigma 6 ")},
                                            std::tuple{3.0, QColor(0xEF, 0x44, 0x44), QStringLiteral(" Sigma 3 ")}}) {
        // For a model made by build, both lines are in range, because its range always covers 0 to
        // 6.5.
        if (value < yMin || value > yMax)
            continue;
        out.push_back({value, text, color, QRectF()});
    }
    if (out.empty())
        return out;
    std::vector<double> wanted, heights;
    for (const RefLabel &r : out) {
        // Each box is wanted centred on its line. charts::stackLabels then gives the tops it will
        // use, within the widget's height.
        wanted.push_back(yToPixel(r.value, plot) - h / 2);
        heights.push_back(h);
    }
    const std::vector<double> tops = charts::stackLabels(wanted, heights, 0, std::max(h, size.height()), 2);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k].box = QRectF(plot.right() + kLabelGap, tops[k], labelSize.width(), h);
    return out;
}

SigmaBarModel SigmaBarModel::interpolate(const SigmaBarModel &from, const SigmaBarModel &to, double t)
{
    // When either side is empty or the animation is done, the target is shown unchanged.
    if (t >= 1.0 || from.empty() || to.empty())
        return to;
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    SigmaBarModel m = to;
    m.yMin = lerp(from.yMin, to.yMin);
    m.yMax = lerp(from.yMax, to.yMax);
    for (qsizetype i = 0; i < m.sigmas.size(); ++i) {
        // A bar without a finite starting value grows from 0. A non-finite target is copied as it
        // is, without interpolation.
        const double start = i < from.sigmas.size() && std::isfinite(from.sigmas[i]) ? from.sigmas[i] : 0.0;
        if (std::isfinite(to.sigmas[i]))
            m.sigmas[i] = lerp(start, to.sigmas[i]);
    }
    return m;
}

SigmaBarChart::SigmaBarChart(SigmaBarModel model, QWidget *parent) : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("sigmaBarChart"));
    // Forced left to right, so the axis and the bar order do not flip in a right-to-left window.
    setLayoutDirection(Qt::LeftToRight);
    setFixedHeight(260);
    // Tracking lets hovering show a tooltip without a button pressed.
    setMouseTracking(true);
    m_animation = new charts::ChartAnimation(this);
}

void SigmaBarChart::setModel(SigmaBarModel model)
{
    // Only a change between two non-empty models that worthAnimating accepts is animated; any
    // other change is shown at once.
    const bool animate = !m_model.empty() && !model.empty() &&
                         charts::ChartAnimation::worthAnimating(size_t(model.sigmas.size() + m_model.sigmas.size()));
    // Capturing the interpolated state at the current progress lets an interrupted animation
    // continue from what was on screen instead of jumping.
    m_previous = animate ? SigmaBarModel::interpolate(m_previous, m_model, m_animation->progress()) : SigmaBarModel();
    m_model = std::move(model);
    // The hovered index may point at a different bar, or none, in the new model.
    m_hovered.reset();
    m_animation->restart(animate);
}

bool SigmaBarChart::isAnimating() const
{
    return m_animation->isRunning();
}

void SigmaBarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setLayoutDirection(Qt::LeftToRight);
    const AppTheme &theme = AppTheme::current();
    const QRectF plot = SigmaBarModel::plotRect(size());
    // Colours and names are the new chart's from the first frame; bars and range move to it.
    const SigmaBarModel shown = m_animation->isRunning()
                                    ? SigmaBarModel::interpolate(m_previous, m_model, m_animation->progress())
                                    : m_model;
    // x runs from −0.5 to n − 0.5, matching barRect's half-step margin at each end.
    const charts::PlotMapping mapping(-0.5, shown.sigmas.size() - 0.5, shown.yMin, shown.yMax, plot);
    std::vector<double> ys;
    // Whole steps, fewer of them on a tall range, so that the labels never crowd.
    const double step = std::max(1.0, std::ceil((shown.yMax - shown.yMin) / 8.0));
    for (double y = std::ceil(shown.yMin / step) * step; y <= shown.yMax + 1e-9; y += step)
        ys.push_back(y);
    std::vector<double> xs;
    // interpolate copies the target, so shown and m_model always have the same number of bars.
    for (int i = 0; i < int(m_model.sigmas.size()); ++i)
        xs.push_back(i);
    charts::paintGrid(p, mapping, xs, ys);

    p.setFont(charts::chartFont(9));
    p.setPen(theme.muted());
    for (double y : ys)
        p.drawText(QRectF(0, shown.yToPixel(y, plot) - 8, kLeftBand - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   Numbers::fixed(y, 0));
    for (int i = 0; i < int(m_model.names.size()); ++i)
        p.drawText(shown.labelRect(i, plot), Qt::AlignHCenter | Qt::AlignTop, m_model.fittedLabel(i, plot, p.font()));
    if (shown.zeroLine) {
        p.setPen(QPen(theme.divider(), 1));
        const double y0 = shown.yToPixel(0, plot);
        p.drawLine(QPointF(plot.left(), y0), QPointF(plot.right(), y0));
    }
    for (int i = 0; i < int(m_model.sigmas.size()); ++i) {
        QPainterPath path;
        path.addRoundedRect(shown.barRect(i, plot), 4, 4);
        // The colour comes from the target value, so a bar keeps its final tier colour throughout
        // the animation.
        p.fillPath(path, sigmaTier::color(sigmaTier::forSigma(m_model.sigmas[i])));
    }
    const QFont labelFont = charts::chartFont(10, true);
    const QSizeF labelSize = SigmaBarModel::refLabelSize();
    for (const SigmaBarModel::RefLabel &ref : shown.refLabels(size(), labelSize)) {
        const double y = shown.yToPixel(ref.value, plot);
        QPen pen(ref.color, 1);
        pen.setDashPattern({6, 4});
        p.setPen(pen);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        // A label stacked away from its line is joined to it across the gap.
        const double mid = ref.box.center().y();
        // A box moved more than a pixel from its line gets a joining stroke.
        if (std::abs(mid - y) > 1) {
            p.setPen(QPen(ref.color, 1));
            p.drawLine(QPointF(plot.right(), y), QPointF(ref.box.left(), mid));
        }
        p.setFont(labelFont);
        p.setPen(ref.color);
        p.drawText(ref.box, Qt::AlignLeft | Qt::AlignVCenter, ref.text);
    }
    charts::paintBorder(p, plot);
    if (m_hovered) {
        // Clear of the bar it tells of and of the bars beside it.
        std::vector<QRectF> keepClear;
        // The hovered bar and its neighbours on either side, where they exist.
        for (int i = *m_hovered - 1; i <= *m_hovered + 1; ++i)
            if (i >= 0 && i < int(shown.sigmas.size()))
                keepClear.push_back(shown.barRect(i, plot));
        charts::paintTooltip(p, shown.barRect(*m_hovered, plot).topLeft() + QPointF(kBarWidth / 2, 0),
                             m_model.tooltip(*m_hovered), QRectF(rect()), 11, 160, keepClear);
    }
}

void SigmaBarChart::mouseMoveEvent(QMouseEvent *event)
{
    // Hit testing uses the target geometry, so during an animation it follows where the bars are
    // going.
    const std::optional<int> hit = m_model.barAt(event->position(), size());
    if (hit != m_hovered) {
        m_hovered = hit;
        update();
    }
}

void SigmaBarChart::leaveEvent(QEvent *)
{
    // Leaving the widget always clears the tooltip and repaints.
    m_hovered.reset();
    update();
}

QWidget *sigmaBarChart(const QList<QString> &names, const QList<double> &sigmas, QWidget *parent)
{
    SigmaBarModel model = SigmaBarModel::build(names, sigmas);
    if (model.empty())
        return emptySigmaChart(parent);
    return new SigmaBarChart(std::move(model), parent);
}

QWidget *sigmaBarChart(const QList<QString> &names, const QList<double> &sigmas, QPointer<SigmaBarChart> &kept)
{
    SigmaBarModel model = SigmaBarModel::build(names, sigmas);
    // This placeholder has no parent, so the caller has to give it one.
    if (model.empty())
        return emptySigmaChart(nullptr);
    // charts::keptChart receives both the kept pointer and the model.
    return charts::keptChart(kept, std::move(model));
}

} // namespace qc
