#include "core/widgets/widget_pieces.h"
#include "core/widgets/growing_list.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qc {

namespace {
// Build more once the end of the built rows is less than this far below the view.
constexpr int kAhead = 800;
} // namespace

GrowingList::GrowingList(int spacing, QWidget *parent, int batch) : QWidget(parent), m_batch(std::max(1, batch))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
}

void GrowingList::setRows(int count, MakeRow makeRow, QScrollArea *scroll)
{
    clearLayoutLater(m_column);
    disconnect(m_watch);
    m_make = std::move(makeRow);
    m_count = std::max(0, count);
    m_built = 0;
    m_scroll = scroll;
    if (!m_scroll) {
        buildUpTo(m_count);
        return;
    }
    m_watch = connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { grow(); });
    buildUpTo(m_batch);
    QTimer::singleShot(0, this, [this] { grow(); });
}

void GrowingList::buildUpTo(int rows)
{
    const int target = std::min(rows, m_count);
    for (; m_built < target; ++m_built) {
        QWidget *row = m_make(m_built, this);
        m_column->addWidget(row);
        row->show();
    }
}

void GrowingList::grow()
{
    if (!m_scroll || m_built >= m_count)
        return;
    QWidget *content = m_scroll->widget();
    if (!content || !isVisible())
        return;
    // Measure the rows as laid out now, not as they were before the last batch.
    if (content->layout())
        content->layout()->activate();
    // Where the end of this list lies in the scrolled content, against the bottom of the view.
    const int listEnd = mapTo(content, QPoint(0, height())).y();
    const int viewEnd = m_scroll->verticalScrollBar()->value() + m_scroll->viewport()->height();
    if (listEnd - viewEnd > kAhead)
        return;
    buildUpTo(m_built + m_batch);
    // The layout settles later; look again then, in case one batch was not enough.
    QTimer::singleShot(0, this, [this] { grow(); });
}

} // namespace qc
