/*
 * Decodes the build's hex-encoded installation values once, into one static record. The getters
 * read that record and the test overrides write over it.
 */
#include "core/database/installation.h"

#include "installation_values.h"

#include <QByteArray>

namespace qc::installation {
namespace {

QString fromHex(const char *hex) { return QString::fromUtf8(QByteArray::fromHex(QByteArray(hex))); }

struct Values {
    QString salt = fromHex(ORVANTA_PASSWORD_SALT_HEX);
    QString adminPassword = fromHex(ORVANTA_ADMIN_PASSWORD_HEX);
    QString designerUrl = fromHex(ORVANTA_DESIGNER_URL_HEX).trimmed();
};

Values &values()
{
    // A function-local static, built on the first call from any getter or override and kept until
    // the process ends.
    static Values v;
    return v;
}

} // namespace

QString passwordSaltPrefix() { return values().salt; }
QString initialAdminPassword() { return values().adminPassword; }
QString designerUrl() { return values().designerUrl; }
bool hasDesignerSite() { return !values().designerUrl.isEmpty(); }

void overrideForTesting(const QString &saltPrefix, const QString &adminPassword)
{
    values().salt = saltPrefix;
    values().adminPassword = adminPassword;
}

void overrideDesignerUrlForTesting(const QString &url) { values().designerUrl = url.trimmed(); }

} // namespace qc::installation
