#include "features/biochemistry/chart/lj_chart_canvas.h"

#include "core/charts/chart_animation.h"
#include "core/charts/chart_paint.h"
#include "core/theme/app_theme.h"
#include "features/biochemistry/biochem_service.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPixmap>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace qc {

namespace {

constexpr double kLineWidth = 2.0;
constexpr double kDotRadius = 4.5;
constexpr double kDotRim = 1.5;
constexpr double kCrossSize = 11.0;
constexpr double kCrossStroke = 2.4;
constexpr double kTooltipMaxWidth = 120.0;

using charts::chartFont;

// Half the side of the square a cross's stroke covers, caps included.
constexpr double kCrossReach = kCrossSize / 2 + kCrossStroke;

// Stamps the markers of the given points, each from one picture per colour (drawn by `draw`
// about the centre of a square of half side `half`).
template <typename Draw>
void stampMarkers(QPainter &p, const LjChartModel &shown, const QRectF &plot, const std::vector<int> &points,
                  double half, const Draw &draw)
{
    const qreal dpr = p.device()->devicePixelRatioF();
    QHash<QRgb, QPixmap> stamps;
    for (int i : points) {
        const QColor color = shown.points()[i].color;
        auto it = stamps.find(color.rgba());
        if (it == stamps.end()) {
            QPixmap stamp(QSize(int(std::ceil(2 * half * dpr)), int(std::ceil(2 * half * dpr))));
            stamp.setDevicePixelRatio(dpr);
            stamp.fill(Qt::transparent);
            QPainter sp(&stamp);
            sp.setRenderHint(QPainter::Antialiasing);
            draw(sp, color, half);
            sp.end();
            it = stamps.insert(color.rgba(), stamp);
        }
        p.drawPixmap(shown.pointPosition(i, plot) - QPointF(half, half), *it);
    }
}

} // namespace

LjChartCanvas::LjChartCanvas(QWidget *parent) : QWidget(parent)
{
    setLayoutDirection(Qt::LeftToRight);
    setMouseTracking(true);
    setFixedHeight(LjChartModel::kChartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation = new charts::ChartAnimation(this);
}

void LjChartCanvas::setModel(LjChartModel model)
{
    const bool animate = !m_model.isEmpty() && !model.isEmpty() && isVisible() &&
                         charts::ChartAnimation::worthAnimating(model.points().size());
    m_previous = animate ? LjChartModel::interpolate(m_previous, m_model, m_animation->progress()) : LjChartModel();
    m_model = std::move(model);
    m_plan.reset();
    m_hovered.clear();
    unsetCursor();
    ++m_version;
    m_animation->restart(animate);
}

void LjChartCanvas::extendModel(const AnalyteQc &qc)
{
    m_previous = LjChartModel();
    m_model.extendTo(qc);
    m_plan.reset();
    m_hovered.clear();
    unsetCursor();
    ++m_version;
    m_animation->restart(false);
}

namespace {

QFont lineLabelFont()
{
    return chartFont(10.5, true);
}

// The reference-line labels of a chart as the font draws them.
std::vector<QSizeF> lineLabelSizes(const LjChartModel &model)
{
    const QFontMetricsF metrics(lineLabelFont());
    std::vector<QSizeF> sizes;
    for (const LjRefLine &line : model.referenceLines())
        sizes.emplace_back(metrics.horizontalAdvance(line.label), metrics.height());
    return sizes;
}

} // namespace

QRectF LjChartCanvas::frameRect() const
{
    // Room below for the point numbers, a little at the other sides, and beside the border the
    // labels of the lines, measured from their texts: no label can stand over a result.
    const double bottomRoom = QFontMetricsF(chartFont(10, false)).height() + 6;
    const LjChartModel::LabelGutters gutters = m_model.labelGutters(lineLabelSizes(m_model));
    const double left = 10 + gutters.left;
    return QRectF(left, 10, std::max(1.0, width() - left - 10.0 - gutters.right),
                  std::max(1.0, height() - 10.0 - bottomRoom));
}

QRectF LjChartCanvas::plotRect() const
{
    // The results keep clear of the border at both ends, so the first and last markers are whole.
    const QRectF frame = frameRect();
    const double room = std::min(LjChartModel::kEdgeRoom, frame.width() / 4);
    return frame.adjusted(room, 0, -room, 0);
}

std::vector<QRectF> LjChartCanvas::labelRects() const
{
    if (m_model.isEmpty())
        return {};
    if (m_plan && m_plan->size == size())
        return m_plan->labelBoxes;
    return m_model.labelBoxes(plotRect(), frameRect(), lineLabelSizes(m_model));
}

LjChartCanvas::Plan LjChartCanvas::makePlan(const LjChartModel &shown) const
{
    Plan plan;
    plan.size = size();
    const QRectF plot = plotRect();
    const QRectF frame = frameRect();

    // Bottom labels: the point number under every whole x; one that would run into the
    // label before it is left out so that long series stay readable.
    const QFontMetricsF fm(chartFont(10, false));
    // No label is narrower than its digits at the narrowest digit's advance: a label that would
    // run into the one before even at that width is passed over without measuring it.
    double narrowestDigit = fm.horizontalAdvance(QLatin1Char('0'));
    for (char d = '1'; d <= '9'; ++d)
        narrowestDigit = std::min(narrowestDigit, fm.horizontalAdvance(QLatin1Char(d)));
    double lastRight = -1e9;
    // The whole x values of the results, 0 .. n - 1, as xTicks() lists them.
    const int ticks = int(shown.points().size());
    const double perStep = plot.width() / shown.xMax();
    for (int x = 0; x < ticks; ++x) {
        const double cx = shown.toPixel(x, 0, plot).x();
        if (cx < lastRight + 4) {
            // Every x short of the first place a label may start is passed over, so a long
            // series costs its labels here, not its results: on to that place at once (an x
            // at least a step before it lies before it for certain).
            const double reach = (lastRight + 4 - plot.left()) / perStep;
            if (perStep > 0 && reach - 1 > x)
                x = int(std::min(std::floor(reach), double(ticks))) - 1;
            continue;
        }
        const int digits = int(std::log10(double(x + 1))) + 1;
        if (cx - digits * narrowestDigit / 2 < lastRight + 4)
            continue;
        const QString text = QString::number(x + 1);
        const double w = fm.horizontalAdvance(text);
        const QRectF box(cx - w / 2, plot.bottom() + 4, w, fm.height());
        if (box.left() < lastRight + 4)
            continue;
        plan.xLabels.emplace_back(box, text);
        lastRight = box.right();
    }

    plan.visible = shown.visible(plot);

    // Beside the plot, so the point the user is told to click stays in view.
    plan.labelBoxes = shown.labelBoxes(plot, frame, lineLabelSizes(shown));
    return plan;
}

void LjChartCanvas::paintEvent(QPaintEvent *)
{
    if (m_model.isEmpty())
        return;
    // A frame of the animation is a model of its own; otherwise the model is drawn as it is,
    // not copied point by point for every paint.
    std::optional<LjChartModel> between;
    if (m_animation->isRunning())
        between = LjChartModel::interpolate(m_previous, m_model, m_animation->progress());
    const LjChartModel &shown = between ? *between : m_model;
    const QRectF plot = plotRect();
    const QRectF frame = frameRect();
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Horizontal grid, then the border.
    p.setPen(QPen(withAlpha(theme.divider(), 0.25), 0.5));
    for (double y : shown.yGrid()) {
        const double py = shown.toPixel(0, y, plot).y();
        p.drawLine(QPointF(frame.left(), py), QPointF(frame.right(), py));
    }
    p.setPen(QPen(theme.divider(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);

    const bool animating = m_animation->isRunning();
    if (animating)
        m_plan.reset();
    else if (m_plan && m_plan->size != size())
        m_plan.reset();
    std::optional<Plan> frameOnly;
    if (!animating && !m_plan)
        m_plan = makePlan(shown);
    else if (animating)
        frameOnly = makePlan(shown);
    const Plan &plan = animating ? *frameOnly : *m_plan;

    p.setFont(chartFont(10, false));
    p.setPen(theme.muted());
    for (const auto &[box, text] : plan.xLabels)
        p.drawText(box, Qt::AlignCenter, text);

    // The series, only as much of it as can be seen.
    const LjVisible &visible = plan.visible;
    p.setPen(QPen(colors::primary, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Each segment on its own: one long zigzag line is far slower to stroke, and round caps
    // give the joins the same round shape.
    if (visible.line.size() > 1) {
        std::vector<QLineF> segments;
        segments.reserve(size_t(visible.line.size()));
        for (qsizetype k = 1; k < visible.line.size(); ++k)
            segments.emplace_back(visible.line[k - 1], visible.line[k]);
        p.drawLines(segments.data(), int(segments.size()));
    }
    if (!visible.strokes.empty()) {
        // A stroke spans a pixel column or two: the band the pen would cover, filled, is the same
        // picture and needs no stroking.
        std::vector<QRectF> bands;
        bands.reserve(visible.strokes.size());
        const double half = kLineWidth / 2;
        for (const QLineF &s : visible.strokes)
            bands.emplace_back(QPointF(std::min(s.x1(), s.x2()) - half, std::min(s.y1(), s.y2()) - half),
                               QPointF(std::max(s.x1(), s.x2()) + half, std::max(s.y1(), s.y2()) + half));
        p.setPen(Qt::NoPen);
        p.setBrush(colors::primary);
        p.drawRects(bands.data(), int(bands.size()));
    }
    if (visible.strokes.empty()) {
        p.setPen(QPen(Qt::white, kDotRim));
        for (int i : visible.dots) {
            p.setBrush(shown.points()[i].color);
            p.drawEllipse(shown.pointPosition(i, plot), kDotRadius, kDotRadius);
        }
    } else {
        // Thousands of dots: each is stamped from one picture per colour.
        const auto dot = [](QPainter &sp, QColor color, double half) {
            sp.setPen(QPen(Qt::white, kDotRim));
            sp.setBrush(color);
            sp.drawEllipse(QPointF(half, half), kDotRadius, kDotRadius);
        };
        stampMarkers(p, shown, plot, visible.dots, kDotRadius + kDotRim, dot);
    }
    const auto cross = [](QPainter &sp, QColor color, double half) {
        const double h = kCrossSize / 2;
        const QPointF c(half, half);
        sp.setPen(QPen(color, kCrossStroke, Qt::SolidLine, Qt::RoundCap));
        sp.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
        sp.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
    };
    if (visible.strokes.empty()) {
        for (int i : visible.crosses) {
            const QPointF c = shown.pointPosition(i, plot);
            const double h = kCrossSize / 2;
            p.setPen(QPen(shown.points()[i].color, kCrossStroke, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
            p.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
        }
    } else {
        // As dense as the dots: stamped like them.
        stampMarkers(p, shown, plot, visible.crosses, kCrossReach, cross);
    }

    // Reference lines above the series, each with its label on a background.
    p.setFont(lineLabelFont());
    const std::vector<LjRefLine> lines = shown.referenceLines();
    const std::vector<QRectF> &boxes = plan.labelBoxes;
    for (size_t k = 0; k < lines.size(); ++k) {
        const LjRefLine &line = lines[k];
        const double py = shown.toPixel(0, line.value, plot).y();
        QPen pen(line.color, line.width);
        if (line.dashed)
            pen.setDashPattern({6.0 / line.width, 4.0 / line.width});
        p.setPen(pen);
        p.drawLine(QPointF(frame.left(), py), QPointF(frame.right(), py));

        const QRectF box = boxes[k];
        // A label stacked away from its line is joined to it across the gap.
        if (std::abs(box.center().y() - py) > 1) {
            const bool left = box.right() <= frame.left();
            p.setPen(QPen(line.color, 1));
            p.drawLine(QPointF(left ? frame.left() : frame.right(), py),
                       QPointF(left ? box.right() : box.left(), box.center().y()));
        }
        p.fillRect(box, theme.surface()); // the card under the chart
        p.setPen(line.color);
        QTextOption option(Qt::AlignCenter);
        option.setTextDirection(Qt::LeftToRight);
        p.drawText(box, line.label, option);
    }

    if (!m_hovered.empty())
        charts::paintTooltip(p, shown.pointPosition(m_hovered.front(), plot), tooltipText(), rect(), 11,
                             kTooltipMaxWidth, tooltipKeepClear(shown));
}

QString LjChartCanvas::tooltipText() const
{
    QStringList blocks;
    for (int i : m_hovered)
        blocks << m_model.tooltipText(i);
    return blocks.join(QLatin1Char('\n'));
}

std::vector<QRectF> LjChartCanvas::tooltipKeepClear(const LjChartModel &shown) const
{
    const QRectF plot = plotRect();
    const int n = int(shown.points().size());
    std::vector<QRectF> out;
    for (int hovered : m_hovered) {
        for (int i = hovered - 1; i <= hovered + 1; ++i) {
            if (i < 0 || i >= n)
                continue;
            const QPointF m = shown.pointPosition(i, plot);
            if (!std::isfinite(m.y()))
                continue;
            const double r = LjChartModel::kMarkerReach;
            out.emplace_back(m.x() - r, m.y() - r, 2 * r, 2 * r);
        }
    }
    return out;
}

std::optional<QRectF> LjChartCanvas::tooltipRect() const
{
    if (m_hovered.empty())
        return std::nullopt;
    const QSizeF size = charts::tooltipSize(tooltipText(), 11, kTooltipMaxWidth);
    return charts::tooltipBox(size, m_model.pointPosition(m_hovered.front(), plotRect()), tooltipKeepClear(m_model),
                              rect());
}

void LjChartCanvas::updateHover(QPointF pos)
{
    std::vector<int> touched = m_model.touchedPoints(pos, plotRect());
    const bool overFlagged = std::any_of(touched.begin(), touched.end(),
                                         [this](int i) { return m_model.points()[i].flagged; });
    if (overFlagged)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    if (touched != m_hovered) {
        m_hovered = std::move(touched);
        update();
    }
}

void LjChartCanvas::mouseMoveEvent(QMouseEvent *event)
{
    updateHover(event->position());
    QWidget::mouseMoveEvent(event);
}

void LjChartCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const std::optional<int> target = m_model.tapTarget(event->position(), plotRect());
        if (target && m_onTap) {
            // The callback may rebuild or delete this widget: touch nothing of it afterwards.
            const std::function<void(int)> onTap = m_onTap;
            onTap(*target);
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void LjChartCanvas::leaveEvent(QEvent *event)
{
    if (!m_hovered.empty()) {
        m_hovered.clear();
        update();
    }
    unsetCursor();
    QWidget::leaveEvent(event);
}

} // namespace qc
