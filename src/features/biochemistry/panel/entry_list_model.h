// The stored results of the analyte panel as a list model: the points newest first, as many as
// the panel shows. The rows share the evaluation's points (no copy per row).
#pragma once

#include "features/biochemistry/biochem_service.h"

#include <QAbstractListModel>

#include <optional>

namespace qc {

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit EntryListModel(QObject *parent = nullptr);

    // points oldest first (as evaluated); the newest `shown` of them become the rows.
    void setSeries(EvaluatedSeries points, int shown, QString unit);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Display: the value and unit as the row shows them; UserRole: the entry id.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Row 0 is the newest result.
    const EvaluatedPoint &point(int row) const;
    std::optional<int> rowOf(qint64 entryId) const;
    const QString &unit() const { return m_unit; }

private:
    EvaluatedSeries m_points; // oldest first
    int m_shown = 0;
    QString m_unit;
};

} // namespace qc
