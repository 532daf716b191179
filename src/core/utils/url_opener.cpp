/*
 * Routes each open or start request to Qt's desktop services or QProcess, or to the opener a test
 * set through setForTesting.
 */
#include "core/utils/url_opener.h"

#include <QDesktopServices>
#include <QProcess>

namespace qc {

namespace {

class QtUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

UrlOpener *g_testOpener = nullptr;

} // namespace

UrlOpener &UrlOpener::current()
{
    static QtUrlOpener qtOpener;
    // Checked on each call, so setting or clearing a test opener takes effect at once.
    return g_testOpener ? *g_testOpener : qtOpener;
}

void UrlOpener::setForTesting(UrlOpener *opener) { g_testOpener = opener; }

} // namespace qc
