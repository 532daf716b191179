// The outlined icons embedded as ":/icons/<name>.svg", tinted in one colour when drawn.
// Every name used must be listed in one of resources/icons-*.txt.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace qc {

// The icon at size × size logical pixels in the colour, sharp at the given device pixel ratio.
QPixmap iconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
// A QIcon for buttons and actions, in one colour.
QIcon tintedIcon(const QString &name, const QColor &color);
// Paints the icon into the box.
void paintIcon(QPainter &painter, const QString &name, const QColor &color, const QRectF &box);

} // namespace qc
