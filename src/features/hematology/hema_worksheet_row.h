// One saved CBC worksheet as stored in hema_worksheet.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qc {

struct HemaWorksheetRow {
    qint64 id = 0;
    QString testType;
    std::optional<QString> title;
    std::optional<qint64> refDate;  // time of the latest save (insert or update)
    QString payload;                // JSON text
    QString summary;                // JSON text; empty when the column is NULL
    std::optional<qint64> createdAt;

    // Reads the columns by name.
    static HemaWorksheetRow fromMap(const QVariantMap &row);
};

} // namespace qc
