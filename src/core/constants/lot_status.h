// The life of a control lot: stored by name in control_lots.status, shown by its Persian label.
#pragma once

#include <QString>

namespace qc {

enum class LotStatus { building = 0, active = 1, archived = 2, expired = 3 };

namespace LotStatusX {

// Stored name: "building", "active", "archived" or "expired".
QString name(LotStatus s);
// The lot state with exactly this stored name (case-sensitive); building for any other text.
LotStatus fromDb(const QString &text);
// Persian label, the same on every screen and report.
QString label(LotStatus s);

} // namespace LotStatusX
} // namespace qc
