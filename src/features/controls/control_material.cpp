/*
 * Turns one row of control_materials into a ControlMaterial, from either a QVariantMap or a
 * stepped statement. Both paths share readMaterial over a RowReader built on the same column list,
 * which also checks the columns the record does not keep.
 */
#include "features/controls/control_material.h"

namespace qc {

namespace {

// Enumerator order must match kColumns; each enumerator is its column's index.
enum Column { Id, Name, Company, Level, IsPinned, Section, Description };
constexpr const char *kColumns[] = {"id", "name", "company", "level", "is_pinned", "section", "description"};

ControlMaterial readMaterial(const RowReader &r)
{
    ControlMaterial m;
    m.id = r.requiredInt(Id);
    m.name = r.requiredText(Name);
    m.company = r.optionalText(Company);
    m.level = r.optionalText(Level);
    // is_pinned is read through RowReader::flag into the record's bool.
    m.isPinned = r.flag(IsPinned);
    // section and description are checked as text but not kept in the record.
    r.checkText(Section);
    r.checkText(Description);
    return m;
}

} // namespace

ControlMaterial ControlMaterial::fromMap(const QVariantMap &row)
{
    return readMaterial(RowReader(row, "control_materials", kColumns));
}

ControlMaterial::Reader::Reader(const sqlite::Statement &statement) : m_row(statement, "control_materials", kColumns) {}

ControlMaterial ControlMaterial::Reader::read() const { return readMaterial(m_row); }

} // namespace qc
