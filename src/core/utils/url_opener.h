// Opening a web address in the user's browser, behind a small interface so that tests can
// see what would have been opened.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace qc {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // true when the platform says it opened the address.
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts a program without waiting for it to end; true when it started.
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;

    // The opener in use (Qt's desktop services unless a test set another).
    static UrlOpener &current();
    // nullptr returns to Qt's.
    static void setForTesting(UrlOpener *opener);
};

} // namespace qc
