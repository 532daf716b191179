#include "features/controls/control_material.h"

#include "features/controls/row_reader.h"

namespace qc {

ControlMaterial ControlMaterial::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "control_materials");
    ControlMaterial m;
    m.id = r.requiredInt("id");
    m.name = r.requiredText("name");
    m.company = r.optionalText("company");
    m.level = r.optionalText("level");
    m.isPinned = r.flag("is_pinned");
    r.optionalText("section");
    r.optionalText("description");
    return m;
}

} // namespace qc
