/*
 * Holds back relayouts while widgets change content in place and relays only when some item's
 * measures differ. invalidate() records a held request while steady and otherwise forgets the
 * stored measures; beginSteady() measures once when none are known, and endSteady() remeasures and
 * compares.
 */
#include "core/widgets/steady_box_layout.h"

namespace qc {

SteadyBoxLayout::SteadyBoxLayout(Direction direction, QWidget *parent) : QBoxLayout(direction, parent) {}

SteadyBoxLayout::Measures SteadyBoxLayout::measuresOf(QLayoutItem *item)
{
    return {item,
            item->sizeHint(),
            item->minimumSize(),
            item->maximumSize(),
            item->expandingDirections(),
            item->alignment(),
            item->isEmpty()};
}

bool SteadyBoxLayout::measure(QList<Measures> &out) const
{
    out.clear();
    for (int i = 0; i < count(); ++i) {
        QLayoutItem *item = itemAt(i);
        // An item whose height follows its width cannot be compared this way, so no measures are
        // stored.
        if (item->hasHeightForWidth())
            return false;
        out.append(measuresOf(item));
    }
    return true;
}

void SteadyBoxLayout::beginSteady()
{
    m_held = false;
    if (!m_known)
        m_known = measure(m_before);
    // With no stored measures the change runs unsteady, and every request passes through.
    m_steady = m_known;
}

void SteadyBoxLayout::endSteady()
{
    if (!m_steady)
        return;
    m_steady = false;
    if (!m_held)
        return;
    const bool measured = measure(m_now);
    // Unchanged measures: the held request is dropped.
    if (measured && m_now == m_before)
        return;
    QBoxLayout::invalidate();
    // The new measures become the stored ones for the next change.
    std::swap(m_before, m_now);
    m_known = measured;
}

void SteadyBoxLayout::invalidate()
{
    if (m_steady) {
        m_held = true;
        return;
    }
    // A request outside a steady change may change measures, so the stored ones are forgotten.
    m_known = false;
    QBoxLayout::invalidate();
}

} // namespace qc
