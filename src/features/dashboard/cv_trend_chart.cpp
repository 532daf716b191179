/*
 * Paints a line chart of monthly CV values from a CvTrendModel: a grid with percent labels, month
 * names, a filled area and a curve for each run of neighbouring months, dots, and a tooltip for
 * the hovered month. setModel can animate from the picture on screen to the new model, and
 * paintEvent draws the blend that interpolate gives for the animation's progress. Mouse moves ask
 * the model which month is under the cursor and repaint only when that changes, and leaving the
 * widget clears it.
 */
#include "features/dashboard/cv_trend_chart.h"

#include "core/charts/chart_animation.h"
#include "core/charts/chart_paint.h"
#include "core/theme/app_theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>

namespace qc {

namespace {

constexpr double kLineWidth = 3.0;
constexpr double kDotRadius = 4.5;

// The segments are taken as joined end to start: the path starts at the first start and each
// cubicTo continues from the previous end. An empty curve gives an empty path.
QPainterPath curvePath(const std::vector<charts::CubicSegment> &curve, const charts::PlotMapping &map)
{
    QPainterPath path;
    if (curve.empty())
        return path;
    path.moveTo(map.toPixel(curve.front().start));
    for (const charts::CubicSegment &s : curve)
        path.cubicTo(map.toPixel(s.control1), map.toPixel(s.control2), map.toPixel(s.end));
    return path;
}

} // namespace

CvTrendChart::CvTrendChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cvTrendChart"));
    // Months run left to right whatever direction the parent layout uses.
    setLayoutDirection(Qt::LeftToRight);
    setMouseTracking(true);
    setFixedHeight(CvTrendModel::kChartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation = new charts::ChartAnimation(this);
}

void CvTrendChart::setModel(CvTrendModel model)
{
    // Animation runs only when both the old and the new model have data and the widget is visible;
    // otherwise m_previous is cleared and the new model shows at once.
    const bool animate = !m_model.isEmpty() && !model.isEmpty() && isVisible();
    // The start is the blend now on screen, so a model that arrives mid-animation continues from
    // there; at progress 0.5 it starts halfway between m_previous and m_model.
    m_previous = animate ? CvTrendModel::interpolate(m_previous, m_model, m_animation->progress()) : CvTrendModel();
    m_model = std::move(model);
    // The old hover index may not exist in the new model.
    m_hovered.reset();
    m_animation->restart(animate);
}

void CvTrendChart::paintEvent(QPaintEvent *)
{
    if (m_model.isEmpty())
        return;
    const CvTrendModel shown =
        m_animation->isRunning() ? CvTrendModel::interpolate(m_previous, m_model, m_animation->progress()) : m_model;
    const QRectF plot = plotRect();
    const charts::PlotMapping map = shown.mapping(plot);
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Horizontal grid with the percent labels at the left.
    p.setFont(charts::chartFont(10));
    const QFontMetricsF fm(p.font());
    QTextOption right(Qt::AlignRight | Qt::AlignVCenter);
    right.setTextDirection(Qt::LeftToRight);
    // Each label is right-aligned in a box from x = 0 to kLeftRoom - 6, centred on its grid line.
    for (double y : shown.yTicks()) {
        const double py = map.toPixel(0, y).y();
        p.setPen(QPen(withAlpha(theme.divider(), 0.4), 0.5));
        p.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
        p.setPen(theme.muted());
        p.drawText(QRectF(0, py - fm.height() / 2, CvTrendModel::kLeftRoom - 6, fm.height()),
                   CvTrendModel::yLabel(y), right);
    }
    p.setPen(QPen(theme.divider(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);

    // Month names under x = 0 .. 5.
    QTextOption centre(Qt::AlignHCenter | Qt::AlignTop);
    for (size_t i = 0; i < shown.items().size(); ++i) {
        // The box is the text's width plus 8 pixels of padding.
        const QSizeF label(fm.horizontalAdvance(shown.items()[i].label) + 8, fm.height());
        p.setPen(theme.muted());
        p.drawText(shown.monthLabelBox(int(i), label, size()), shown.items()[i].label, centre);
    }

    // Each run of neighbouring months: the area below its curve, then the curve; a month without
    // a CV breaks the line. Then a dot on every month that has a point.
    for (const std::vector<charts::CubicSegment> &curve : shown.curves()) {
        const QPainterPath line = curvePath(curve, map);
        QPainterPath area = line;
        // The area is closed down to y = 0 under the last and first points, so the fill reaches
        // the zero line.
        area.lineTo(map.toPixel(curve.back().end.x(), 0));
        area.lineTo(map.toPixel(curve.front().start.x(), 0));
        area.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(colors::primary, 0.12));
        p.drawPath(area);
        p.setPen(QPen(colors::primary, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
    }
    p.setPen(QPen(theme.surface(), 1.5));
    p.setBrush(colors::primary);
    for (const QPointF &pt : shown.pixelPoints(plot))
        p.drawEllipse(pt, kDotRadius, kDotRadius);

    // The dot is placed from the blended values, but the tooltip text comes from the target model.
    if (m_hovered && m_model.hasPoint(*m_hovered) && shown.hasPoint(*m_hovered)) {
        const QPointF at = map.toPixel(double(*m_hovered), shown.items().at(size_t(*m_hovered)).cv);
        const std::vector<QPointF> pixels = shown.pixelPoints(plot);
        // An exact comparison finds the hovered dot among the pixel points; if none matches, no
        // markers are kept clear.
        const auto own = std::find_if(pixels.begin(), pixels.end(), [&](QPointF q) { return q == at; });
        const std::vector<QRectF> keepClear =
            own == pixels.end() ? std::vector<QRectF>{}
                                : charts::markersNear(pixels, int(own - pixels.begin()), kDotRadius + 1.5);
        charts::paintTooltip(p, at, m_model.tooltipText(*m_hovered), rect(), 11, 160, keepClear);
    }
}

void CvTrendChart::mouseMoveEvent(QMouseEvent *event)
{
    // Repainting only when the hovered month changes avoids a repaint on every mouse move.
    const std::optional<int> now = m_model.hovered(event->position(), plotRect());
    if (now != m_hovered) {
        m_hovered = now;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CvTrendChart::leaveEvent(QEvent *event)
{
    if (m_hovered) {
        m_hovered.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

} // namespace qc
