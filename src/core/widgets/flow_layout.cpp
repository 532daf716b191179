/*
 * Places its items left to right in rows, wrapping when the width runs out, and mirrors the rows
 * when the parent widget is right to left. place() does both the measuring and the placing. With
 * apply false it only returns the height the items need at a width, which heightForWidth uses.
 * setGeometry calls it with apply true to set each item's rectangle. The layout owns its items and
 * deletes them in its destructor.
 */
#include "core/widgets/flow_layout.h"

#include <QWidget>

namespace qc {

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing) : QLayout(parent), m_h(hSpacing), m_v(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns nullptr once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items << item;
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Each item may sit on a row of its own, so the minimum is the largest single item minimum.
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

QSize FlowLayout::sizeHint() const
{
    int w = 0, h = 0;
    for (QLayoutItem *item : m_items) {
        w += item->sizeHint().width() + m_h;
        h = std::max(h, item->sizeHint().height());
    }
    return QSize(w, h);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect &rect, bool apply) const
{
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0, y = rect.y(), rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        // Hidden widgets take neither room nor spacing.
        if (item->widget() && item->widget()->isHidden())
            continue;
        // An item wider than the row (a long name) gets the row's width and cuts its text.
        QSize hint = item->sizeHint();
        if (rect.width() > 0 && hint.width() > rect.width())
            hint.setWidth(std::max(rect.width(), item->minimumSize().width()));
        // A wrapping text (a field's message) takes the height it needs at that width.
        if (item->hasHeightForWidth())
            hint.setHeight(std::max(hint.height(), item->heightForWidth(hint.width())));
        // The x > 0 test keeps an item at the start of a row from wrapping, so an oversize item is
        // still placed.
        if (x > 0 && x + hint.width() > rect.width()) {
            x = 0;
            y += rowHeight + m_v;
            rowHeight = 0;
        }
        if (apply) {
            // Example: with rect x 0 and width 300, an item of width 100 at x 0 gets left = 299 +
            // 1 − 0 − 100 = 200.
            const int left = rtl ? rect.right() + 1 - x - hint.width() : rect.x() + x;
            item->setGeometry(QRect(QPoint(left, y), hint));
        }
        x += hint.width() + m_h;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // The returned height is measured from the rect's top.
    return y + rowHeight - rect.y();
}

} // namespace qc
