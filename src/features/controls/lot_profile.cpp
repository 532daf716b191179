#include "features/controls/lot_profile.h"

#include "features/controls/row_reader.h"

namespace qc {

LotProfile LotProfile::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "lot_profiles");
    LotProfile p;
    p.id = r.requiredInt("id");
    p.mean = r.optionalNumber("mean");
    p.sd = r.optionalNumber("sd");
    p.target = r.optionalNumber("target");
    p.isManual = r.flag("is_manual");
    r.requiredInt("lot_id");
    r.requiredInt("analyte_id");
    r.optionalNumber("cv");
    r.optionalInt("n");
    return p;
}

} // namespace qc
