#include "features/biochemistry/evaluated_series.h"

#include <algorithm>
#include <utility>

namespace qc {

// Points live in blocks that never grow past their first capacity, so a point never moves
// while the store grows: what a shorter copy holds on to stays where it is.
struct EvaluatedSeries::Store {
    static constexpr qsizetype kBlock = 1024;

    std::vector<std::unique_ptr<std::vector<EvaluatedPoint>>> blocks;
    qsizetype size = 0;
    // The values of the points that count, in order, while `includedKnown`. Views of them
    // (IncludedValues) share the buffer: while one does, no value it shows is written over or
    // moved; a change that would do either puts a new buffer in its place.
    std::shared_ptr<std::vector<double>> included = std::make_shared<std::vector<double>>();
    bool includedKnown = true;

    void pushIncluded(double value)
    {
        if (included.use_count() > 1 && included->size() == included->capacity()) {
            auto grown = std::make_shared<std::vector<double>>();
            grown->reserve(std::max<size_t>(16, included->capacity() * 2));
            grown->assign(included->cbegin(), included->cend());
            included = std::move(grown);
        }
        // Within the capacity only the slot after the last value is written: a view never
        // reaches past the values stored when it was taken.
        included->push_back(value);
    }

    // Keeps the first n included values.
    void keepIncluded(size_t n)
    {
        if (included.use_count() > 1)
            included = std::make_shared<std::vector<double>>(included->cbegin(), included->cbegin() + qsizetype(n));
        else
            included->resize(n);
    }

    const EvaluatedPoint &at(qsizetype i) const { return (*blocks[size_t(i / kBlock)])[size_t(i % kBlock)]; }
    EvaluatedPoint &at(qsizetype i) { return (*blocks[size_t(i / kBlock)])[size_t(i % kBlock)]; }

    void push(EvaluatedPoint point)
    {
        if (size % kBlock == 0) {
            blocks.push_back(std::make_unique<std::vector<EvaluatedPoint>>());
            blocks.back()->reserve(size_t(kBlock));
        }
        if (includedKnown && !point.entry.isRejected)
            pushIncluded(point.entry.value);
        blocks.back()->push_back(std::move(point));
        ++size;
    }

    // Drops the points from `n` on (the included values with them).
    void truncate(qsizetype n, qsizetype includedKept)
    {
        while (size > n) {
            std::vector<EvaluatedPoint> &last = *blocks.back();
            last.pop_back();
            --size;
            if (last.empty())
                blocks.pop_back();
        }
        if (includedKnown && includedKept >= 0)
            keepIncluded(size_t(includedKept));
        else
            includedKnown = false;
    }

    void countIncluded()
    {
        keepIncluded(0);
        for (qsizetype i = 0; i < size; ++i)
            if (!at(i).entry.isRejected)
                pushIncluded(at(i).entry.value);
        includedKnown = true;
    }
};

const EvaluatedPoint &EvaluatedSeries::const_iterator::operator*() const
{
    return m_store->at(m_index);
}

EvaluatedSeries::EvaluatedSeries(std::initializer_list<EvaluatedPoint> points)
{
    for (const EvaluatedPoint &p : points)
        append(p);
}

EvaluatedSeries::EvaluatedSeries(const QList<EvaluatedPoint> &points)
{
    for (const EvaluatedPoint &p : points)
        append(p);
}

EvaluatedSeries::EvaluatedSeries(EvaluatedSeries &&other) noexcept
    : m_store(std::move(other.m_store)), m_size(std::exchange(other.m_size, 0)),
      m_included(std::exchange(other.m_included, 0))
{
}

EvaluatedSeries &EvaluatedSeries::operator=(EvaluatedSeries &&other) noexcept
{
    if (this != &other) {
        m_store = std::move(other.m_store);
        m_size = std::exchange(other.m_size, 0);
        m_included = std::exchange(other.m_included, 0);
    }
    return *this;
}

const EvaluatedPoint &EvaluatedSeries::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < m_size);
    return m_store->at(i);
}

EvaluatedPoint &EvaluatedSeries::pointToChange(qsizetype i)
{
    Q_ASSERT(i >= 0 && i < m_size);
    detach();
    // The point may be changed in any way: what counts is worked out again when next needed.
    m_store->includedKnown = false;
    m_store->keepIncluded(0);
    m_included = -1;
    return m_store->at(i);
}

void EvaluatedSeries::detach()
{
    if (!m_store)
        return;
    if (m_store.use_count() == 1) {
        if (m_store->size > m_size)
            m_store->truncate(m_size, m_included);
        return;
    }
    auto own = std::make_shared<Store>();
    own->includedKnown = m_included >= 0;
    for (qsizetype i = 0; i < m_size; ++i)
        own->push(m_store->at(i));
    m_store = std::move(own);
}

void EvaluatedSeries::append(EvaluatedPoint point)
{
    if (!m_store)
        m_store = std::make_shared<Store>();
    // Extended in place only from its end: a shorter copy would otherwise see another point
    // after its own ones.
    if (m_store->size != m_size)
        detach();
    if (!m_store->includedKnown || m_included < 0) {
        m_store->countIncluded();
        m_included = qsizetype(m_store->included->size());
    }
    if (!point.entry.isRejected)
        ++m_included;
    m_store->push(std::move(point));
    ++m_size;
}

void EvaluatedSeries::clear()
{
    m_store.reset();
    m_size = 0;
    m_included = 0;
}

std::optional<EvaluatedSeries::IncludedValues> EvaluatedSeries::includedValues() const
{
    if (!m_store)
        return IncludedValues();
    if (m_included < 0 || !m_store->includedKnown || qsizetype(m_store->included->size()) < m_included)
        return std::nullopt;
    IncludedValues view;
    view.m_buffer = m_store->included;
    view.m_values = std::span<const double>(view.m_buffer->data(), size_t(m_included));
    return view;
}

} // namespace qc
