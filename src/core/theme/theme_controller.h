// The light, dark or system theme mode of the program; announces every change and
// persists it without waiting. In system mode it follows the operating system's brightness.
#pragma once

#include "core/theme/app_theme.h"
#include "core/theme/system_color_scheme.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace qc {


enum class ThemeMode { light, dark, system };

// "dark" and "system" (exactly) choose those modes; anything else, also none, is light.
ThemeMode themeModeFromSetting(const QString &text);
QString themeModeName(ThemeMode mode);

class ThemeController : public QObject {
    Q_OBJECT
public:
    using Persist = std::function<void(const QString &key, const QString &value)>;
    explicit ThemeController(ThemeMode mode, Persist persist = {}, QObject *parent = nullptr);

    ThemeMode mode() const { return m_mode; }
    // Stores the new mode under "theme_mode" (not awaited) and announces it; the same mode does nothing.
    void setMode(ThemeMode mode);
    // dark -> light; light and system -> dark.
    void toggle();

    // The operating system's scheme that system mode follows (not owned; none reads as light).
    void setSystemScheme(SystemColorScheme *scheme);
    SystemColorScheme *systemScheme() const { return m_scheme; }

    // The brightness in force: the mode's, or the system's in system mode.
    bool isDark() const;
    AppTheme theme() const { return isDark() ? AppTheme::dark() : AppTheme::light(); }

Q_SIGNALS:
    // The mode changed, or the system's brightness changed while in system mode.
    void changed();

private:
    ThemeMode m_mode;
    Persist m_persist;
    QPointer<SystemColorScheme> m_scheme;
    QMetaObject::Connection m_schemeConnection;
};

} // namespace qc
