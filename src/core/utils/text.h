// Small text helpers shared by the screens.
#pragma once

#include <QString>

namespace qc {

// The first character of a name as the user sees it (several code points may make one).
QString firstCharacter(const QString &text);

} // namespace qc
