/*
 * Maps theme modes to and from their stored names and works out the brightness in force. Mode
 * changes are persisted through an optional callback, and system-scheme changes are passed on only
 * while the mode is system.
 */
#include "core/theme/theme_controller.h"

#include "core/theme/system_color_scheme.h"

namespace qc {

ThemeMode themeModeFromSetting(const QString &text)
{
    // Matching is exact and case-sensitive, so "Dark" gives light.
    if (text == QLatin1String("dark"))
        return ThemeMode::dark;
    if (text == QLatin1String("system"))
        return ThemeMode::system;
    return ThemeMode::light;
}

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        return QStringLiteral("system");
    case ThemeMode::light:
        break;
    }
    return QStringLiteral("light");
}

ThemeController::ThemeController(ThemeMode mode, Persist persist, QObject *parent)
    : QObject(parent), m_mode(mode), m_persist(std::move(persist))
{
}

void ThemeController::setMode(ThemeMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_persist) {
        // The store only starts here (the one who made the controller tells its failure); the
        // mode stays changed for this run whatever happens to it.
        try {
            m_persist(QStringLiteral("theme_mode"), themeModeName(mode));
        } catch (...) {
        }
    }
    Q_EMIT changed();
}

void ThemeController::toggle() { setMode(m_mode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark); }

void ThemeController::setSystemScheme(SystemColorScheme *scheme)
{
    // The old scheme's connection is dropped first, so its signals no longer reach this
    // controller.
    if (m_schemeConnection)
        disconnect(m_schemeConnection);
    // Announces only a change that takes effect: in system mode, replacing a dark scheme with none
    // turns true into false and emits.
    const bool before = isDark();
    m_scheme = scheme;
    if (scheme) {
        m_schemeConnection = connect(scheme, &SystemColorScheme::changed, this, [this] {
            if (m_mode == ThemeMode::system)
                Q_EMIT changed();
        });
    }
    if (isDark() != before)
        Q_EMIT changed();
}

bool ThemeController::isDark() const
{
    switch (m_mode) {
    case ThemeMode::dark:
        return true;
    case ThemeMode::system:
        // m_scheme is a QPointer, so a destroyed scheme reads as null and therefore as light.
        return m_scheme && m_scheme->isDark();
    case ThemeMode::light:
        break;
    }
    return false;
}

} // namespace qc
