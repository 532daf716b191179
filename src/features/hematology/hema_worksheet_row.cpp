/*
 * Maps one hema_worksheet query result to a HemaWorksheetRow by column name. id, test_type and
 * payload are required; the other columns are optional, and a NULL summary becomes empty text.
 */
#include "features/hematology/hema_worksheet_row.h"

#include "features/controls/row_reader.h"

namespace qc {

HemaWorksheetRow HemaWorksheetRow::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "hema_worksheet");
    HemaWorksheetRow w;
    w.id = r.requiredInt(QStringLiteral("id"));
    w.testType = r.requiredText(QStringLiteral("test_type"));
    w.title = r.optionalText(QStringLiteral("title"));
    w.refDate = r.optionalInt(QStringLiteral("ref_date"));
    w.payload = r.requiredText(QStringLiteral("payload"));
    // The summary is flattened to an empty QString, unlike title and times, which keep their
    // optional form.
    w.summary = r.optionalText(QStringLiteral("summary")).value_or(QString());
    w.createdAt = r.optionalInt(QStringLiteral("created_at"));
    return w;
}

} // namespace qc
