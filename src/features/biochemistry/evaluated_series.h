// The results of one evaluated series, oldest first. Copies share one store, so handing a long
// series to the chart, the list and the next add copies nothing; a copy that reaches to the end
// of its store extends the store in place (the other copies keep their own, shorter length), and
// any other change first gives the copy a store of its own.
// Unlike Qt's shared lists, copies of one store are for one thread: an add in place changes the
// store the other copies read. A series for another thread is given a store of its own there
// (as the report's series are, read afresh for it) or is never added to while it is shared.
#pragma once

#include "core/utils/westgard.h"
#include "features/controls/entry.h"

#include <QList>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qc {

// One result of an evaluated series.
struct EvaluatedPoint {
    Entry entry;
    double z = 0.0;
    WestgardResult result;
};

class EvaluatedSeries {
    struct Store;

public:
    using value_type = EvaluatedPoint;
    using size_type = qsizetype;

    // Read-only random access by position: it stays valid while the store grows, since the
    // points of a store never move.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = EvaluatedPoint;
        using difference_type = std::ptrdiff_t;
        using pointer = const EvaluatedPoint *;
        using reference = const EvaluatedPoint &;

        const_iterator() = default;
        reference operator*() const;
        pointer operator->() const { return &**this; }
        reference operator[](difference_type k) const { return *(*this + k); }
        const_iterator &operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++m_index; return old; }
        const_iterator &operator--() { --m_index; return *this; }
        const_iterator operator--(int) { const_iterator old = *this; --m_index; return old; }
        const_iterator &operator+=(difference_type k) { m_index += k; return *this; }
        const_iterator &operator-=(difference_type k) { m_index -= k; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type k) { return it += k; }
        friend const_iterator operator+(difference_type k, const_iterator it) { return it += k; }
        friend const_iterator operator-(const_iterator it, difference_type k) { return it -= k; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) { return a.m_index - b.m_index; }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_index <=> b.m_index; }

    private:
        friend class EvaluatedSeries;
        const_iterator(const Store *store, difference_type index) : m_store(store), m_index(index) {}
        const Store *m_store = nullptr;
        difference_type m_index = 0;
    };
    // Iterating never changes a series: a loop over a series that is not const copies nothing.
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    EvaluatedSeries() = default;
    EvaluatedSeries(std::initializer_list<EvaluatedPoint> points);
    EvaluatedSeries(const QList<EvaluatedPoint> &points);
    EvaluatedSeries(const EvaluatedSeries &) = default;
    EvaluatedSeries &operator=(const EvaluatedSeries &) = default;
    // A series moved from is empty.
    EvaluatedSeries(EvaluatedSeries &&other) noexcept;
    EvaluatedSeries &operator=(EvaluatedSeries &&other) noexcept;

    qsizetype size() const { return m_size; }
    qsizetype count() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool empty() const { return m_size == 0; }

    const EvaluatedPoint &at(qsizetype i) const;
    const EvaluatedPoint &operator[](qsizetype i) const { return at(i); }
    const EvaluatedPoint &constFirst() const { return at(0); }
    const EvaluatedPoint &constLast() const { return at(m_size - 1); }
    const EvaluatedPoint &first() const { return at(0); }
    const EvaluatedPoint &last() const { return at(m_size - 1); }
    const EvaluatedPoint &front() const { return at(0); }
    const EvaluatedPoint &back() const { return at(m_size - 1); }

    // Every accessor above reads, also on a series that is not const: reading never copies the
    // points. Changing one goes through here alone: the series first gets a store of its own,
    // which copies every point while another copy shares the store.
    EvaluatedPoint &pointToChange(qsizetype i);

    const_iterator begin() const { return const_iterator(m_store.get(), 0); }
    const_iterator end() const { return const_iterator(m_store.get(), m_size); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    void append(EvaluatedPoint point);
    void push_back(EvaluatedPoint point) { append(std::move(point)); }
    void reserve(qsizetype) {}
    void clear();

    // A read-only view of included values that keeps them: what it shows stays as it was,
    // whatever any copy of the series does afterwards (adds that grow the store, changes,
    // clears), for as long as the view is held. A span taken from it lives only as long.
    class IncludedValues {
    public:
        qsizetype size() const { return qsizetype(m_values.size()); }
        bool empty() const { return m_values.empty(); }
        const double *begin() const { return m_values.data(); }
        const double *end() const { return m_values.data() + m_values.size(); }
        double operator[](qsizetype i) const { return m_values[size_t(i)]; }
        std::span<const double> span() const { return m_values; }

    private:
        friend class EvaluatedSeries;
        std::shared_ptr<const std::vector<double>> m_buffer;
        std::span<const double> m_values;
    };

    // The values of the results that count (not "not confirmed"), in order, when the store
    // knows them for this series: they are kept up as points are added, and forgotten when a
    // point is changed in place.
    std::optional<IncludedValues> includedValues() const;


    // The first points of this series are `older`'s, unchanged: both are copies of one store
    // (whose points are never changed while it is shared) and `older` is not longer.
    bool startsWith(const EvaluatedSeries &older) const
    {
        return older.m_size == 0 || (older.m_store == m_store && older.m_size <= m_size);
    }

private:
    // A store of its own holding exactly this series' points.
    void detach();

    std::shared_ptr<Store> m_store;
    qsizetype m_size = 0;
    // How many of this series' points count, or -1 when not known.
    qsizetype m_included = 0;
};

// A figure of a series kept up while the series grows: asked again for a longer copy of the same
// points, it looks only at the points added since; for any other series it counts afresh. Like the
// series' copies, for one thread.
template <class Figure>
class SeriesFold {
public:
    using Step = std::function<void(Figure &, qsizetype index, const EvaluatedPoint &)>;
    explicit SeriesFold(Step step, Figure start = Figure()) : m_step(std::move(step)), m_start(start), m_figure(start) {}

    const Figure &of(const EvaluatedSeries &series)
    {
        if (!series.startsWith(m_seen)) {
            m_figure = m_start;
            m_seen = EvaluatedSeries();
        }
        for (qsizetype i = m_seen.size(); i < series.size(); ++i)
            m_step(m_figure, i, series.at(i));
        m_seen = series;
        return m_figure;
    }

private:
    Step m_step;
    Figure m_start;
    Figure m_figure;
    EvaluatedSeries m_seen;
};

} // namespace qc
