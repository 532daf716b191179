/*
 * Tells whether the operating system uses a dark appearance. On Windows the scheme reads the
 * current user's personalisation setting, and reads it again on each setting-change message that
 * names ImmersiveColorSet. Elsewhere it judges the platform palette once, when it is built, and
 * never emits changed. makeNative picks one of the two at compile time, and the caller owns the
 * result.
 */
#include "core/theme/system_color_scheme.h"

#include <QGuiApplication>
#include <QPalette>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QSettings>
#include <qt_windows.h>
#endif

namespace qc {

namespace {

#ifdef Q_OS_WIN
bool readWindowsDark()
{
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    // 0 means dark; a missing value (older systems) means light.
    return personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
}

class WindowsColorScheme : public SystemColorScheme, public QAbstractNativeEventFilter {
public:
    explicit WindowsColorScheme(QObject *parent) : SystemColorScheme(parent), m_dark(readWindowsDark())
    {
        // The first reading happens in the initialiser list, before the filter is installed, so
        // isDark holds a value from the start.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~WindowsColorScheme() override
    {
        // The application may already be gone when this scheme is destroyed.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    bool isDark() const override { return m_dark; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        // A null lParam is skipped before it is read as a wide string.
        if (msg->message == WM_SETTINGCHANGE && msg->lParam &&
            QString::fromWCharArray(reinterpret_cast<const wchar_t *>(msg->lParam)) ==
                QLatin1String("ImmersiveColorSet")) {
            const bool dark = readWindowsDark();
            // Emits only when the reading flips, so repeated notifications stay silent.
            if (dark != m_dark) {
                m_dark = dark;
                Q_EMIT changed();
            }
        }
        return false;
    }

private:
    bool m_dark;
};
#endif

class PaletteColorScheme : public SystemColorScheme {
public:
    explicit PaletteColorScheme(QObject *parent) : SystemColorScheme(parent)
    {
        const QPalette p = QGuiApplication::palette();
        // Dark when the window background is darker than its text, e.g. a lightness of 30 against
        // 220.
        m_dark = p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
    }
    bool isDark() const override { return m_dark; }

private:
    bool m_dark = false;
};

} // namespace

std::unique_ptr<SystemColorScheme> SystemColorScheme::makeNative(QObject *parent)
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsColorScheme>(parent);
#else
    return std::make_unique<PaletteColorScheme>(parent);
#endif
}

} // namespace qc
