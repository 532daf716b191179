// One user account as read from a row of `users`.
#pragma once

#include "core/database/sqlite.h"

#include <QString>

namespace qc {

struct User {
    qint64 id = 0;
    QString username;
    QString fullName;
    QString role; // "admin", "supervisor" or "operator"
    bool isActive = true;

    // The only role test of the program: administrators manage users and restore archived lots.
    bool isAdmin() const { return role == QLatin1String("admin"); }

    // is_active reads true for 1 and for NULL, false for anything else.
    static User fromRow(const sqlite::Row &row);
};

// "مدیر", "سوپروایزر", or "اپراتور" for any other role.
QString roleLabel(const QString &role);

} // namespace qc
