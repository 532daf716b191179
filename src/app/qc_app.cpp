/*
 * Builds the root widget, which shows its home content through a stacked layout, and ties it to
 * the registry in start(). After that, theme changes reapply the palette, and session changes swap
 * between a sign-in page and a new AppShell. When the window is visible, each swap cross-fades
 * over a snapshot of the old pixels. The free functions handle process-wide assets, locale,
 * translations and fonts, and size, place and show the window.
 */
#include "app/qc_app.h"

#include "app/app_shell.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/theme/system_color_scheme.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/cross_fade.h"
#include "core/widgets/wheel_guard.h"
#include "features/auth/login_page.h"
#include "features/auth/session_controller.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStackedLayout>
#include <QStyleFactory>
#include <QTranslator>

// The embedded fonts and icons live in a static library: their registration must be referenced.
static void initAssets()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so these calls sit in a function at file
    // scope.
    Q_INIT_RESOURCE(assets);
    Q_INIT_RESOURCE(theme);
}

namespace qc {

QcApp::QcApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QcApp"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    // Read before the program puts in its own palette, which would hide the system's.
    m_systemScheme = SystemColorScheme::makeNative();
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Nothing to show yet: an empty box of zero size stands in.
    auto *empty = new QWidget(this);
    empty->setFixedSize(0, 0);
    // homeContent() is therefore non-null from construction. The first syncHome replaces and
    // deletes this placeholder.
    setHomeContent(empty);
}

QcApp::~QcApp()
{
    // Detaches the scheme only while the theme still points at the one this widget owns and is
    // about to free. A scheme set by anyone else stays.
    if (m_registry && m_registry->theme().systemScheme() == m_systemScheme.get())
        m_registry->theme().setSystemScheme(nullptr);
}

void QcApp::start(AppRegistry &registry)
{
    m_registry = &registry;
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    ThemeController &theme = registry.theme();
    // A scheme already set on the theme keeps its place over the one read in the constructor.
    if (!theme.systemScheme())
        theme.setSystemScheme(m_systemScheme.get());
    applyTheme(false);
    connect(&theme, &ThemeController::changed, this, [this] { applyTheme(true); });
    connect(&registry.get<SessionController>(), &SessionController::changed, this, &QcApp::syncHome);
    syncHome();
}

void QcApp::applyTheme(bool animate)
{
    if (!m_registry)
        return;
    // The new colours come in over a picture of the old ones.
    QPixmap before;
    // Without a shown window of some width there is nothing to grab, so the theme switches with no
    // fade.
    if (animate && isVisible() && width() > 0)
        before = grab();
    AppTheme::apply(m_registry->theme().theme());
    if (!before.isNull())
        CrossFade::fadeOut(this, before, 200);
}

void QcApp::syncHome()
{
    if (!m_registry)
        return;
    const SessionController &session = m_registry->get<SessionController>();
    const std::optional<User> &user = session.user();
    const QString kind = user ? QStringLiteral("shell") : QStringLiteral("login");
    const std::optional<qint64> userId = user ? std::optional<qint64>(user->id) : std::nullopt;
    // A different user id rebuilds the shell even though the kind stays "shell". The same kind
    // with the same user returns early.
    if (kind == m_kind && userId == m_shellUserId)
        return;
    QPixmap before;
    // m_kind is empty only before the first sync, so the placeholder is replaced without a fade.
    if (!m_kind.isEmpty() && isVisible() && width() > 0)
        before = grab();
    m_kind = kind;
    m_shellUserId = userId;
    QWidget *content = nullptr;
    if (user)
        content = new AppShell(this);
    else
        content = new LoginPage(this);
    content->setObjectName(kind);
    setHomeContent(content);
    if (!before.isNull())
        CrossFade::fadeOut(this, before, 350);
}

void QcApp::setHomeContent(QWidget *content)
{
    QWidget *old = m_content;
    m_content = content;
    if (content) {
        content->setLayoutDirection(Qt::RightToLeft);
        // The new content is added and made current before the old one is removed, so the stack
        // always has a current widget.
        m_stack->addWidget(content);
        m_stack->setCurrentWidget(content);
    }
    if (old && old != content) {
        m_stack->removeWidget(old);
        // deleteLater defers destruction to the event loop, so content whose own signal led here
        // is not destroyed during that call.
        old->deleteLater();
    }
}

void installLocaleAndFonts()
{
    initAssets();
    installWheelGuard();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));

    static QTranslator qtTranslator;
    static bool loaded = false;
    // On repeated calls, e.g. once per test, the translator and fonts load only once. Direction,
    // locale and the wheel guard are set on every call.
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
    // With no screen at all, a 1280×820 area at the origin is assumed.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 820);

    // A work area smaller than the window: clamp, so that the title bar stays on screen.
    const QSize wanted(1280, 820);
    const QSize size(std::min(wanted.width(), area.width()), std::min(wanted.height(), area.height()));
    window.resize(size);
    // Example: on a 1366×728 work area at the origin, the window is 1280×728 at (43, 0).
    const QPoint topLeft(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    window.move(topLeft);
    // The minimum is capped by the work area too, so on a screen smaller than 900×600 it never
    // exceeds what fits.
    window.setMinimumSize(std::min(900, area.width()), std::min(600, area.height()));
    window.setWindowTitle(QStringLiteral("Orvanta"));

    window.showNormal();
    window.raise();
    window.activateWindow();
    window.setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace qc
