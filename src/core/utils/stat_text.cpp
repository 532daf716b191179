#include "core/utils/stat_text.h"

#include "core/utils/numbers.h"

namespace qc {

QString statText(const StatResult &stats, double value, int decimals)
{
    if (stats.n == 0)
        return QStringLiteral("-");
    return Numbers::figure(value, decimals);
}

QString statPercentText(const StatResult &stats, double value, int decimals)
{
    if (stats.n == 0)
        return QStringLiteral("-");
    return Numbers::figure(value, decimals, QStringLiteral("٪"));
}

} // namespace qc
