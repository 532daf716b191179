// Checks on where widgets and texts stand: a text or widget is whole when no widget above it cuts
// any of it off, and two pieces of a row or chart are apart when their boxes do not meet.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace qc::test {

// What cuts `widget` off on its way up to `top` (a parent narrower or shorter than it, or the
// viewport of a scroll area narrower than it): the first such parent's name and the two boxes; none when the widget
// lies whole inside every parent up to `top`.
inline std::optional<QString> cutOff(const QWidget *widget, const QWidget *top)
{
    QRect box = widget->rect();
    for (const QWidget *w = widget; w && w != top; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (!parent)
            break;
        box.translate(w->pos());
        // A scroll area that scrolls up and down shows the rest of a tall widget when scrolled;
        // only what runs past its sides is lost.
        const auto *area = parent->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget())
                                                  : nullptr;
        const bool scrollsDown = area && area->viewport() == parent &&
                                 area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        const bool inside = scrollsDown ? box.left() >= 0 && box.right() <= parent->rect().right()
                                        : parent->rect().contains(box);
        if (!inside)
            return QStringLiteral("%1 (%2,%3 %4x%5) cut by %6 (%7x%8)")
                .arg(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                    : widget->objectName())
                .arg(box.x())
                .arg(box.y())
                .arg(box.width())
                .arg(box.height())
                .arg(parent->objectName().isEmpty() ? QString::fromLatin1(parent->metaObject()->className())
                                                    : parent->objectName())
                .arg(parent->width())
                .arg(parent->height());
        if (scrollsDown) {  // from here up, only the part in view counts
            box.setTop(std::max(box.top(), 0));
            box.setBottom(std::min(box.bottom(), parent->rect().bottom()));
        }
    }
    return std::nullopt;
}

// The widget as it paints itself alone, on a transparent ground.
inline QImage paintedAlone(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether anything is painted in the widget's outermost column at either side: a text drawn
// past its edge leaves ink there, a text drawn inside it does not.
inline bool inkAtSideEdges(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        if (qAlpha(image.pixel(0, y)) > 0 || qAlpha(image.pixel(image.width() - 1, y)) > 0)
            return true;
    return false;
}

} // namespace qc::test
