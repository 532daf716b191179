/*
 * Turns one row of analytes into an Analyte, from either a QVariantMap or a stepped statement.
 * Both paths go through readAnalyte over a RowReader built on the same table name and column list,
 * so the two read the same columns in the same way.
 */
#include "features/controls/analyte.h"

namespace qc {

namespace {

// Each enumerator is the index of its column name in kColumns, so the two must stay in the same
// order.
enum Column { Id, Name, Unit, Tea, AcceptableCv, MaterialId, Decimals };
constexpr const char *kColumns[] = {"id", "name", "unit", "tea", "acceptable_cv", "material_id", "decimals"};

Analyte readAnalyte(const RowReader &r)
{
    Analyte a;
    a.id = r.requiredInt(Id);
    a.name = r.requiredText(Name);
    a.unit = r.optionalText(Unit);
    a.tea = r.optionalNumber(Tea);
    a.acceptableCv = r.optionalNumber(AcceptableCv);
    // material_id and decimals are checked through the RowReader but not kept in the record.
    r.checkInt(MaterialId, true);
    r.checkInt(Decimals, false);
    return a;
}

} // namespace

Analyte Analyte::fromMap(const QVariantMap &row) { return readAnalyte(RowReader(row, "analytes", kColumns)); }

Analyte::Reader::Reader(const sqlite::Statement &statement) : m_row(statement, "analytes", kColumns) {}

Analyte Analyte::Reader::read() const { return readAnalyte(m_row); }

} // namespace qc
