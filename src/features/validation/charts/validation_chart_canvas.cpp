/*
 * Paints a ValidationChartModel into a fixed-height widget and keeps track of the data point under
 * the pointer. setModel stores a snapshot of what is on screen in m_previous and restarts the
 * animation. Each paintEvent then draws the model interpolated from that snapshot by the
 * animation's progress, or m_model itself once the animation has stopped. Layers are painted in
 * order: grid, extra lines, border, reference line, data polyline, dots, tick labels and titles,
 * then the tooltip on top of all of them. Hover is looked up on m_model rather than the frame
 * being drawn, and it is cleared on every new model.
 */
#include "features/validation/charts/validation_chart_canvas.h"

#include "core/charts/chart_animation.h"
#include "core/charts/chart_paint.h"
#include "core/theme/app_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextOption>

#include <cmath>

namespace qc {

namespace {

constexpr double kTickFontPx = ValidationChartModel::kTickFontPx;
constexpr double kTitleFontPx = 11;
constexpr double kDotRadius = 4;
constexpr double kDotRim = 1.5;
constexpr double kLineWidth = 2;

// A dash of 6 pixels on and 4 off, whatever the pen's width (Qt counts dashes in widths).
QPen dashedPen(const QColor &color, double width)
{
    // Qt scales the dash pattern by the pen width, so the lengths are divided by it: at width 2
    // the pattern becomes {3, 2}, which still gives 6 pixels on and 4 off.
    QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({6.0 / width, 4.0 / width});
    return pen;
}

void drawText(QPainter &p, const QRectF &box, const QString &text, Qt::Alignment align)
{
    QTextOption option(align);
    // Auto direction lets right-to-left text, such as the regression titles, lay out correctly
    // even though the widget itself is fixed left to right.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(box, text, option);
}

void paintTickLabels(QPainter &p, const ValidationChartModel &m, const charts::PlotMapping &map, QSizeF size)
{
    const QRectF plot = map.plot();
    p.setFont(charts::chartFont(kTickFontPx));
    p.setPen(AppTheme::current().muted());
    const QFontMetricsF fm(p.font());

    // Bottom: centred under each tick, never cut at the widget's edge.
    for (const ValidationChartModel::PlacedLabel &l : m.xLabelPlaces(size))
        drawText(p, l.box, l.text, Qt::AlignCenter);

    // Left: right-aligned against the plot, inside the reserved band.
    const std::vector<double> ys = m.yTicks();
    const std::vector<QString> yl = m.yLabels();
    // The band runs from bandLeft up to the plot's left edge; each box ends kLabelGap short of the
    // plot and is one line high, centred on its tick's pixel y.
    const double bandLeft = plot.left() - m.leftBand();
    for (size_t i = 0; i < ys.size(); ++i) {
        const double cy = map.toPixel(0, ys[i]).y();
        const QRectF box(bandLeft, cy - fm.height() / 2, m.leftBand() - ValidationChartModel::kLabelGap, fm.height());
        QTextOption option(Qt::AlignRight | Qt::AlignVCenter);
        // Numbers are forced left to right so that a sign or decimal point never moves to the
        // other end.
        option.setTextDirection(Qt::LeftToRight);
        p.drawText(box, yl[i], option);
    }
}

void paintTitles(QPainter &p, const ValidationChartModel &m, const QRectF &plot, QSizeF size)
{
    // A title band of zero or less means the model has no axis titles.
    if (m.titleBand() <= 0)
        return;
    p.setFont(charts::chartFont(kTitleFontPx));
    p.setPen(AppTheme::current().muted());
    const double band = m.titleBand();
    // X title under the bottom labels, centred under the plot.
    const QRectF xBox(plot.left(), size.height() - band, plot.width(), band);
    drawText(p, xBox, m.xTitle(), Qt::AlignCenter);
    // Y title turned a quarter left, reading upwards along the left edge.
    p.save();
    // The origin moves to the middle of the left title band, level with the plot's centre. After
    // turning -90 degrees, the box spans the plot's height centred on that origin, so the title
    // reads bottom to top beside the plot.
    p.translate(band / 2, plot.center().y());
    p.rotate(-90);
    drawText(p, QRectF(-plot.height() / 2, -band / 2, plot.height(), band), m.yTitle(), Qt::AlignCenter);
    p.restore();
}

// One dot, drawn once and stamped at every point: thousands of anti-aliased outlined circles
// would cost a frame's time.
QPixmap dotStamp(const QColor &fill, qreal dpr)
{
    // side is 2 × (4 + 1.5) = 11 logical pixels; at a device pixel ratio of 2 the pixmap is 22
    // device pixels square, so the stamp stays sharp.
    const double side = 2 * (kDotRadius + kDotRim);
    QPixmap pixmap(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, kDotRim));
    p.setBrush(fill);
    p.drawEllipse(QPointF(side / 2, side / 2), kDotRadius, kDotRadius);
    return pixmap;
}

} // namespace

ValidationChartCanvas::ValidationChartCanvas(ValidationChartModel model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    // The tick mapping puts low x on the left; a right-to-left parent would otherwise mirror the
    // chart.
    setLayoutDirection(Qt::LeftToRight);
    // Tracking is needed so that mouseMoveEvent arrives without a button held, which drives the
    // hover tooltip.
    setMouseTracking(true);
    setFixedHeight(ValidationChartModel::kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation = new charts::ChartAnimation(this);
}

void ValidationChartCanvas::setModel(ValidationChartModel model)
{
    // Also while the canvas moves from the card it stood in to the next one (and is hidden for
    // that moment): the change is from the chart the user just saw.
    const bool animate = !m_model.isEmpty() && !model.isEmpty() &&
                         charts::ChartAnimation::worthAnimating(model.data().size() + m_model.data().size());
    // The snapshot is the frame on screen right now. If an animation is mid-way, the next one
    // starts from that part-way chart instead of jumping. interpolate returns m_model for progress
    // of 1 or more. An empty snapshot is used when no animation will run.
    m_previous = animate ? ValidationChartModel::interpolate(m_previous, m_model, m_animation->progress())
                         : ValidationChartModel();
    m_model = std::move(model);
    // The old hover index points into the previous data and may not exist in the new model.
    m_hovered.reset();
    m_animation->restart(animate);
}

bool ValidationChartCanvas::isAnimating() const
{
    return m_animation->isRunning();
}

void ValidationChartCanvas::paintEvent(QPaintEvent *)
{
    if (m_model.isEmpty())
        return;
    // Every paint works on this interpolated copy; m_model stays the final chart.
    const ValidationChartModel shown =
        m_animation->isRunning() ? ValidationChartModel::interpolate(m_previous, m_model, m_animation->progress())
                                 : m_model;
    const QSizeF area = size();
    const charts::PlotMapping map = shown.mapping(area);
    const QRectF plot = map.plot();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    charts::paintGrid(p, map, shown.xTicks(), shown.yTicks());
    // Each extra line spans the full plot width at its y value.
    for (const ChartLine &line : shown.extraLines()) {
        const double py = map.toPixel(0, line.y).y();
        p.setPen(line.dashed ? dashedPen(line.color, line.width) : QPen(line.color, line.width));
        p.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
    }
    charts::paintBorder(p, plot);

    const std::vector<QPointF> &line = shown.line();
    if (line.size() >= 2) {
        QPainterPath path(map.toPixel(line.front()));
        for (size_t i = 1; i < line.size(); ++i)
            path.lineTo(map.toPixel(line[i]));
        p.setPen(dashedPen(ValidationChartModel::kLineColor, kLineWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    const std::vector<QPointF> &data = shown.data();
    QPolygonF pixels;
    pixels.reserve(qsizetype(data.size()));
    for (QPointF d : data)
        pixels.append(map.toPixel(d));
    if (shown.connected() && pixels.size() >= 2) {
        p.setPen(QPen(shown.dataColor(), kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // In short pieces: one long self-crossing outline is far slower to fill than many short ones.
        const QPolygonF line = charts::columnExtremes(pixels);
        constexpr qsizetype kPiece = 8;
        // Pieces take up to kPiece + 1 points, so neighbouring pieces share an endpoint and the
        // line has no gaps. With 20 points the pieces cover 0–8, 8–16 and 16–19.
        for (qsizetype start = 0; start + 1 < line.size(); start += kPiece)
            p.drawPolyline(line.constData() + start, int(std::min(kPiece + 1, line.size() - start)));
    }
    // Built once per paint at the device's pixel ratio and reused for every point.
    const QPixmap dot = dotStamp(shown.dataColor(), p.device()->devicePixelRatioF());
    // Offsetting by half the stamp's side centres it on the point.
    const QPointF half(kDotRadius + kDotRim, kDotRadius + kDotRim);
    for (QPointF d : pixels)
        p.drawPixmap(d - half, dot);

    paintTickLabels(p, shown, map, area);
    paintTitles(p, shown, plot, area);

    // The index is checked against the drawn points before use. The tooltip text comes from
    // m_model's final values, while its anchor follows the point as drawn.
    if (m_hovered && *m_hovered < int(data.size()))
        charts::paintTooltip(p, shown.dataPixel(*m_hovered, area), m_model.tooltip(*m_hovered), QRectF(rect()), 11,
                             160, charts::markersNear(std::vector<QPointF>(pixels.begin(), pixels.end()), *m_hovered,
                                                 kDotRadius + kDotRim));
}

void ValidationChartCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // The hit test uses m_model, so during an animation it targets where the points will settle.
    const std::optional<int> touched = m_model.pointAt(event->position(), size());
    // Repaints only when the hovered point changes, not on every pixel of movement.
    if (touched != m_hovered) {
        m_hovered = touched;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void ValidationChartCanvas::leaveEvent(QEvent *event)
{
    if (m_hovered) {
        m_hovered.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void ValidationChartCanvas::changeEvent(QEvent *event)
{
    // The theme changes the palette: repaint in its colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace qc
