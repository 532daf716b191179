// Painting that charts share: their fonts, and the hover tooltip (white text on a dark box
// kept inside the widget, always left to right).
#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace qc::charts {

// The program's font at a size in logical pixels.
QFont chartFont(double pixelSize, bool bold = false);

// Paints text (lines split at '\n', centred) in a rounded box above anchor, or below it when
// there is no room above, moved sideways to stay inside bounds. Returns the box.
QRectF paintTooltip(QPainter &painter, QPointF anchor, const QString &text, const QRectF &bounds,
                    double pixelSize = 11, double maxWidth = 160);

} // namespace qc::charts
