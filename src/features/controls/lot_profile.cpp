/*
 * Builds LotProfile records from lot_profiles rows in the same way as entries: mean, sd and target
 * may each be NULL, and lot_id, analyte_id, cv and n are only checked, not kept.
 */
#include "features/controls/lot_profile.h"

namespace qc {

namespace {

// Enumerators index kColumns, so the two lists must stay in the same order.
enum Column { Id, Mean, Sd, Target, IsManual, LotId, AnalyteId, Cv, N };
constexpr const char *kColumns[] = {"id", "mean", "sd", "target", "is_manual", "lot_id", "analyte_id", "cv", "n"};

LotProfile readProfile(const RowReader &r)
{
    LotProfile p;
    p.id = r.requiredInt(Id);
    p.mean = r.optionalNumber(Mean);
    p.sd = r.optionalNumber(Sd);
    p.target = r.optionalNumber(Target);
    p.isManual = r.flag(IsManual);
    r.checkInt(LotId, true);
    r.checkInt(AnalyteId, true);
    // cv may hold an INTEGER or a REAL; any other non-NULL value throws.
    r.checkNumber(Cv);
    r.checkInt(N, false);
    return p;
}

} // namespace

LotProfile LotProfile::fromMap(const QVariantMap &row) { return readProfile(RowReader(row, "lot_profiles", kColumns)); }

LotProfile::Reader::Reader(const sqlite::Statement &statement) : m_row(statement, "lot_profiles", kColumns) {}

LotProfile LotProfile::Reader::read() const { return readProfile(m_row); }

} // namespace qc
