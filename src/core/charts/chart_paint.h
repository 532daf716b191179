// Painting that charts share: their fonts, the grid and border of the plot, and the hover
// tooltip (white text on a dark box kept inside the widget, always left to right).
#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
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

// Paints text (lines split at '\n', centred) in a rounded box above anchor, or below it when
// there is no room above, moved sideways to stay inside bounds. Returns the box.
QRectF paintTooltip(QPainter &painter, QPointF anchor, const QString &text, const QRectF &bounds,
                    double pixelSize = 11, double maxWidth = 160);

} // namespace qc::charts
