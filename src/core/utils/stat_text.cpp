/*
 * Writes statistics through Numbers::figure, giving "-" for any figure of an empty list and for an
 * SD or CV from fewer than two values.
 */
#include "core/utils/stat_text.h"

#include "core/utils/numbers.h"

namespace qc {

QString statText(const StatResult &stats, double value, int decimals)
{
    if (stats.n == 0)
        return QStringLiteral("-");
    return Numbers::figure(value, decimals);
}

bool spreadKnown(const StatResult &stats)
{
    return stats.n >= 2;
}

QString spreadText(const StatResult &stats, double value, int decimals)
{
    if (!spreadKnown(stats))
        return QStringLiteral("-");
    return Numbers::figure(value, decimals);
}

QString spreadPercentText(const StatResult &stats, double value, int decimals)
{
    if (!spreadKnown(stats))
        return QStringLiteral("-");
    // The percent sign follows only a shown figure.
    return Numbers::figure(value, decimals, QStringLiteral("٪"));
}

} // namespace qc
