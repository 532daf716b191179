/*
 * Keeps an evaluated series oldest first and shows its newest points as rows, newest at row 0, by
 * indexing from the end of the series instead of reversing it.
 */
#include "features/biochemistry/panel/entry_list_model.h"

#include "core/utils/numbers.h"

#include <algorithm>

namespace qc {

EntryListModel::EntryListModel(QObject *parent) : QAbstractListModel(parent) {}

void EntryListModel::setSeries(EvaluatedSeries points, int shown, QString unit)
{
    beginResetModel();
    m_points = std::move(points);
    // With 10 points and shown 30 there are 10 rows; a negative count gives none.
    m_shown = std::clamp(shown, 0, int(m_points.size()));
    m_unit = std::move(unit);
    endResetModel();
}

int EntryListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shown; }

// Row r is index size−1−r: with 5 points, row 0 is index 4 (the newest) and row 4 is index 0.
const EvaluatedPoint &EntryListModel::point(int row) const { return m_points[m_points.size() - 1 - row]; }

QVariant EntryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_shown)
        return {};
    const EvaluatedPoint &p = point(index.row());
    if (role == Qt::DisplayRole)
        return Numbers::format(p.entry.value) + QLatin1Char(' ') + m_unit;
    if (role == Qt::UserRole)
        return p.entry.id;
    return {};
}

std::optional<int> EntryListModel::rowOf(qint64 entryId) const
{
    // Only shown rows are searched, so an older entry gives no row.
    for (int row = 0; row < m_shown; ++row)
        if (point(row).entry.id == entryId)
            return row;
    return std::nullopt;
}

} // namespace qc
