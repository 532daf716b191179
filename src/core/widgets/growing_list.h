// A column of rows that are made as they scroll into view: the first batch at once, the next
// whenever the scroll area around it comes near the end of what is built. Long lists (thousands
// of results or open violations) thus show as soon as their data is there.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace qc {

class GrowingList : public QWidget {
    Q_OBJECT
public:
    using MakeRow = std::function<QWidget *(int index, QWidget *parent)>;
    static constexpr int kBatch = 20;

    // spacing: pixels between rows; batch: rows made at a time (enough to fill a view).
    GrowingList(int spacing, QWidget *parent = nullptr, int batch = kBatch);

    // Replaces the rows: count of them, made by makeRow; scroll is the area to follow (may be null:
    // then every row is made at once).
    void setRows(int count, MakeRow makeRow, QScrollArea *scroll);
    int count() const { return m_count; }
    int built() const { return m_built; }
    // Builds rows until at least `rows` exist (or all do).
    void buildUpTo(int rows);

private:
    void grow();
    QVBoxLayout *m_column = nullptr;
    MakeRow m_make;
    QPointer<QScrollArea> m_scroll;
    QMetaObject::Connection m_watch;
    int m_batch = kBatch;
    int m_count = 0;
    int m_built = 0;
};

} // namespace qc
