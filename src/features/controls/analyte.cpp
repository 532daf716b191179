#include "features/controls/analyte.h"

#include "features/controls/row_reader.h"

namespace qc {

Analyte Analyte::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "analytes");
    Analyte a;
    a.id = r.requiredInt("id");
    a.name = r.requiredText("name");
    a.unit = r.optionalText("unit");
    a.tea = r.optionalNumber("tea");
    a.acceptableCv = r.optionalNumber("acceptable_cv");
    r.requiredInt("material_id");
    r.optionalInt("decimals");
    return a;
}

} // namespace qc
