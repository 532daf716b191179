// Painting that charts share: their fonts, the grid and border of the plot, and the hover
// tooltip (white text on a dark box kept inside the widget).
#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace qc::charts {

class PlotMapping;

// The program's font at a size in logical pixels.
QFont chartFont(double pixelSize, bool bold = false);

// Grid lines across the plot at the chart values xs (vertical) and ys (horizontal), in the
// theme's divider colour at 40 % opacity, 0.5 pixels wide. Values outside the plot are skipped.
void paintGrid(QPainter &painter, const PlotMapping &mapping, const std::vector<double> &xs,
               const std::vector<double> &ys);

// The plot's border on all four sides: 1 pixel in the theme's divider colour.
void paintBorder(QPainter &painter, const QRectF &plot);

// A tooltip's lines (split at '\n') as paintTooltip places them: each wrapped and centred within
// maxWidth, one under the other from the top of the text area, and each laid out by the
// program's reading rule: a line that holds a Persian letter from the right ("مقدار: 5.0", a
// name such as "HDL کلسترول"), one without from the left ("Z=-1.20", "σ=2.5").
struct TooltipLine {
    QString text;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QRectF box;  // inside the text area, whose top left is (0, 0)
};
QList<TooltipLine> tooltipLines(const QString &text, const QFont &font, double maxWidth);

// The size of the box paintTooltip draws for text.
QSizeF tooltipSize(const QString &text, double pixelSize = 11, double maxWidth = 160);

// Where a tooltip box of size stands for the point at anchor: inside bounds and clear of every
// rectangle of keepClear (the point's marker and its neighbours'; a small square about the
// anchor always), as near as that allows to
// its place centred above the point (10 pixels from it); where no place is clear, the one that
// covers the least of them.
QRectF tooltipBox(QSizeF size, QPointF anchor, const std::vector<QRectF> &keepClear, const QRectF &bounds);

// The squares (half side reach) of the markers a tooltip of point `index` keeps clear of: its
// own, those of the points next to it in the list, and of the points nearest to it.
std::vector<QRectF> markersNear(const std::vector<QPointF> &points, int index, double reach, int nearest = 4);

// Paints text (its tooltipLines) in a rounded box at tooltipBox. Returns the box.
QRectF paintTooltip(QPainter &painter, QPointF anchor, const QString &text, const QRectF &bounds,
                    double pixelSize = 11, double maxWidth = 160, const std::vector<QRectF> &keepClear = {});

} // namespace qc::charts
