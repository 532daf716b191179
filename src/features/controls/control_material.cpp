#include "features/controls/control_material.h"

#include "features/controls/row_reader.h"

namespace qc {

ControlMaterial ControlMaterial::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "control_materials");
    ControlMaterial m;
    m.id = r.requiredInt(QStringLiteral("id"));
    m.name = r.requiredText(QStringLiteral("name"));
    m.company = r.optionalText(QStringLiteral("company"));
    m.level = r.optionalText(QStringLiteral("level"));
    m.isPinned = r.flag(QStringLiteral("is_pinned"));
    r.optionalText(QStringLiteral("section"));
    r.optionalText(QStringLiteral("description"));
    return m;
}

} // namespace qc
