#include "app/qc_app.h"

#include "app/app_registry.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStackedLayout>
#include <QTranslator>

// The embedded fonts and icons live in a static library: their registration must be referenced.
static void initAssets() { Q_INIT_RESOURCE(assets); }

namespace qc {

QcApp::QcApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QcApp"));
    setLayoutDirection(Qt::RightToLeft);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Nothing to show yet: an empty box of zero size stands in.
    auto *empty = new QWidget(this);
    empty->setFixedSize(0, 0);
    setHomeContent(empty);
}

void QcApp::start(AppRegistry &registry)
{
    m_registry = &registry;
}

void QcApp::setHomeContent(QWidget *content)
{
    QWidget *old = m_content;
    m_content = content;
    if (content) {
        content->setLayoutDirection(Qt::RightToLeft);
        m_stack->addWidget(content);
        m_stack->setCurrentWidget(content);
    }
    if (old && old != content) {
        m_stack->removeWidget(old);
        old->deleteLater();
    }
}

void installLocaleAndFonts()
{
    initAssets();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));

    static QTranslator qtTranslator;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (qtTranslator.load(QLocale(QLocale::Persian, QLocale::Iran), QStringLiteral("qtbase"),
                              QStringLiteral("_"), dir))
            QCoreApplication::installTranslator(&qtTranslator);
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazirmatn-Regular.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazirmatn-Bold.ttf"));
    }
}

void prepareWindow(QWidget &window)
{
    // The operating system may have left the window full-screen, maximised or minimised.
    window.setWindowState(Qt::WindowNoState);
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 820);

    // A work area smaller than the window: clamp, so that the title bar stays on screen.
    const QSize wanted(1280, 820);
    const QSize size(std::min(wanted.width(), area.width()), std::min(wanted.height(), area.height()));
    window.resize(size);
    const QPoint topLeft(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    window.move(topLeft);
    window.setMinimumSize(std::min(900, area.width()), std::min(600, area.height()));
    window.setWindowTitle(QStringLiteral("Orvanta"));

    window.showNormal();
    window.raise();
    window.activateWindow();
    window.setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace qc
