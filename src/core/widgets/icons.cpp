/*
 * Turns named SVG icons from the resources into pixmaps of a single colour. iconPixmap renders the
 * SVG at device pixels, then paints the colour over it with SourceIn, so the icon's shape and
 * alpha stay and its own colours are replaced. Results are cached by name, colour, pixel size and
 * ratio. tintedIcon and paintIcon both build on iconPixmap.
 */
#include "core/widgets/icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace qc {

namespace {

QString iconPath(const QString &name) { return QStringLiteral(":/icons/%1.svg").arg(name); }

} // namespace

QPixmap iconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // Example: size 20 at ratio 1.5 gives 30 device pixels; the result is never below 1.
    const int px = std::max(1, int(std::lround(size * devicePixelRatio)));
    // Drawn often (every paint of a card or list item): keep what was rendered.
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(color.rgba()).arg(px).arg(devicePixelRatio);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // The whole cache is dropped once it passes 2000 entries, which bounds memory; later calls
    // render again.
    if (cache.size() > 2000)
        cache.clear();
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QSvgRenderer renderer(iconPath(name));
        // An unreadable or missing SVG leaves the image transparent, and SourceIn keeps it so;
        // that blank pixmap is cached under the key too.
        if (renderer.isValid())
            renderer.render(&p, QRectF(0, 0, px, px));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // The ratio makes the pixmap lay out at its logical size.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon tintedIcon(const QString &name, const QColor &color)
{
    QIcon icon;
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // Several sizes let QIcon choose the nearest one for each use.
    for (int size : {16, 18, 20, 24, 32, 48})
        icon.addPixmap(iconPixmap(name, color, size, dpr));
    return icon;
}

void paintIcon(QPainter &painter, const QString &name, const QColor &color, const QRectF &box)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int size = int(std::lround(std::min(box.width(), box.height())));
    const QPixmap pm = iconPixmap(name, color, size, dpr);
    // The icon is centred in the box at the rounded size of the box's shorter side.
    const QPointF topLeft(box.center().x() - size / 2.0, box.center().y() - size / 2.0);
    painter.drawPixmap(topLeft, pm);
}

} // namespace qc
