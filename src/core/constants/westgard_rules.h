// Display form of a stored Westgard rule code.
#pragma once

#include <QString>

namespace qc {

// The code with every "_" turned into ":" ("1_3s" -> "1:3s", "R_4s" -> "R:4s", "10x" unchanged).
QString westgardRuleLabel(const QString &code);

} // namespace qc
