/*
 * Builds a User from a query row and gives the display label for a role string.
 */
#include "features/auth/user.h"

namespace qc {

User User::fromRow(const sqlite::Row &row)
{
    User u;
    u.id = row.value(QStringLiteral("id")).toLongLong();
    u.username = row.value(QStringLiteral("username")).toString();
    u.fullName = row.value(QStringLiteral("full_name")).toString();
    u.role = row.value(QStringLiteral("role")).toString();
    const QVariant active = row.value(QStringLiteral("is_active"));
    // A missing value reads as active. Otherwise only an integer 1 counts, so a text "1" reads
    // inactive.
    if (!active.isValid())
        u.isActive = true;
    else
        u.isActive = active.typeId() == QMetaType::LongLong && active.toLongLong() == 1;
    return u;
}

QString roleLabel(const QString &role)
{
    if (role == QLatin1String("admin"))
        return QStringLiteral("مدیر");
    if (role == QLatin1String("supervisor"))
        return QStringLiteral("سوپروایزر");
    return QStringLiteral("اپراتور");
}

} // namespace qc
