/*
 * Maps each LotStatus to its stored name and its Persian label, and a stored name back to a
 * status, falling back to building for anything unknown.
 */
#include "core/constants/lot_status.h"

namespace qc::LotStatusX {

QString name(LotStatus s)
{
    switch (s) {
    case LotStatus::building: return QStringLiteral("building");
    case LotStatus::active: return QStringLiteral("active");
    case LotStatus::archived: return QStringLiteral("archived");
    case LotStatus::expired: return QStringLiteral("expired");
    }
    // A value outside the four enumerators, such as one cast from a stray int, gets building's
    // name.
    return QStringLiteral("building");
}

LotStatus fromDb(const QString &text)
{
    // Matching goes through name(), so reading and storing use the same words; "Active" gives
    // building.
    for (LotStatus s : {LotStatus::building, LotStatus::active, LotStatus::archived, LotStatus::expired}) {
        if (text == name(s))
            return s;
    }
    return LotStatus::building;
}

QString label(LotStatus s)
{
    switch (s) {
    case LotStatus::building: return QStringLiteral("در حال ساخت پروفایل");
    case LotStatus::active: return QStringLiteral("فعال");
    case LotStatus::archived: return QStringLiteral("آرشیو");
    case LotStatus::expired: return QStringLiteral("منقضی");
    }
    return QStringLiteral("در حال ساخت پروفایل");
}

} // namespace qc::LotStatusX
