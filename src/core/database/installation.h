// Values fixed for one installation of the program (set when it is built), never
// taken from the source tree. Tests replace them with their own.
#pragma once

#include <QString>

namespace qc::installation {

// The 9-character text put before every password before hashing.
QString passwordSaltPrefix();
// The password of the seeded "admin" account of a new database.
QString initialAdminPassword();
// The web address opened from the credit line; empty when the installation gives none.
QString designerUrl();
// True when there is an address to open.
bool hasDesignerSite();

// For tests: replaces the values until the process ends.
void overrideForTesting(const QString &saltPrefix, const QString &adminPassword);
void overrideDesignerUrlForTesting(const QString &url);

} // namespace qc::installation
