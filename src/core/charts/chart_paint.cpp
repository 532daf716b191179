#include "core/charts/chart_paint.h"

#include "core/charts/chart_geometry.h"

#include "core/theme/app_theme.h"
#include "core/utils/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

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
        const double height = line.isEmpty() ? fm.height() : measured.height();
        out.append({line, userTextDirection(line), QRectF(0, top, std::min(measured.width(), maxWidth), height)});
        top += height;
    }
    return out;
}

QRectF paintTooltip(QPainter &p, QPointF anchor, const QString &text, const QRectF &bounds, double pixelSize,
                    double maxWidth)
{
    const QFont font = chartFont(pixelSize);
    p.save();
    p.setFont(font);
    const QList<TooltipLine> lines = tooltipLines(text, font, maxWidth);
    double width = 0, height = 0;
    for (const TooltipLine &line : lines) {
        width = std::max(width, line.box.width());
        height = std::max(height, line.box.bottom());
    }
    const double pad = 8;
    const QSizeF size(width + 2 * pad, height + 2 * pad);
    const double left =
        std::clamp(anchor.x() - size.width() / 2, bounds.left(), std::max(bounds.left(), bounds.right() - size.width()));
    double top = anchor.y() - 10 - size.height();
    if (top < bounds.top())
        top = anchor.y() + 10;
    const QRectF box(QPointF(left, top), size);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::current().isDark() ? kTooltipOnDark : kTooltipOnLight);
    p.drawRoundedRect(box, 6, 6);
    p.setPen(Qt::white);
    for (const TooltipLine &line : lines) {
        QTextOption option(Qt::AlignHCenter);
        option.setTextDirection(line.direction);
        option.setWrapMode(QTextOption::WordWrap);
        p.drawText(QRectF(box.left() + pad, box.top() + pad + line.box.top(), width, line.box.height()), line.text,
                   option);
    }
    p.restore();
    return box;
}

} // namespace qc::charts
