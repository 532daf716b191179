/*
 * Shows a stored rule code by swapping underscores for colons.
 */
#include "core/constants/westgard_rules.h"

namespace qc {

QString westgardRuleLabel(const QString &code)
{
    QString shown = code;
    shown.replace(QLatin1Char('_'), QLatin1Char(':'));
    return shown;
}

} // namespace qc
