#include "features/controls/analyte.h"

#include "features/controls/row_reader.h"

namespace qc {

Analyte Analyte::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "analytes");
    Analyte a;
    a.id = r.requiredInt(QStringLiteral("id"));
    a.name = r.requiredText(QStringLiteral("name"));
    a.unit = r.optionalText(QStringLiteral("unit"));
    a.tea = r.optionalNumber(QStringLiteral("tea"));
    a.acceptableCv = r.optionalNumber(QStringLiteral("acceptable_cv"));
    r.requiredInt(QStringLiteral("material_id"));
    r.optionalInt(QStringLiteral("decimals"));
    return a;
}

} // namespace qc
