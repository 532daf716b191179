#include "core/widgets/scroll_keeper.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace qc {

ScrollKeeper::ScrollKeeper(QAbstractScrollArea *area) : QObject(area), m_bar(area->verticalScrollBar())
{
    m_wanted = m_bar->value();
    connect(m_bar, &QScrollBar::rangeChanged, this, &ScrollKeeper::rangeChanged);
    connect(m_bar, &QScrollBar::valueChanged, this, &ScrollKeeper::valueChanged);
}

void ScrollKeeper::reset()
{
    m_wanted = 0;
    if (m_bar)
        m_bar->setValue(0);
}

void ScrollKeeper::rangeChanged(int min, int max)
{
    if (!m_bar)
        return;
    // The bar clamps its value to the new range right after this signal; a clamp is not the
    // user's choice, so the wanted position stays and is taken up again as the content grows.
    m_adjusting = true;
    m_bar->setValue(std::clamp(m_wanted, min, max));
    m_adjusting = false;
}

void ScrollKeeper::valueChanged(int value)
{
    if (!m_adjusting)
        m_wanted = value;
}

} // namespace qc
