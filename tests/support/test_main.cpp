// Entry point of every test program: a QApplication on the offscreen platform, then gtest.

#include "app/qc_app.h"
#include "core/database/installation.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta-tests"));
    // Tests never depend on this installation's own values.
    qc::installation::overrideForTesting(QStringLiteral("TeStSaLt9"), QStringLiteral("admin-test-pw"));
    qc::installLocaleAndFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
