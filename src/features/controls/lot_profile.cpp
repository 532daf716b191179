#include "features/controls/lot_profile.h"

#include "features/controls/row_reader.h"

namespace qc {

LotProfile LotProfile::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "lot_profiles");
    LotProfile p;
    p.id = r.requiredInt(QStringLiteral("id"));
    p.mean = r.optionalNumber(QStringLiteral("mean"));
    p.sd = r.optionalNumber(QStringLiteral("sd"));
    p.target = r.optionalNumber(QStringLiteral("target"));
    p.isManual = r.flag(QStringLiteral("is_manual"));
    r.requiredInt(QStringLiteral("lot_id"));
    r.requiredInt(QStringLiteral("analyte_id"));
    r.optionalNumber(QStringLiteral("cv"));
    r.optionalInt(QStringLiteral("n"));
    return p;
}

} // namespace qc
