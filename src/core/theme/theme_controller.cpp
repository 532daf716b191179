#include "core/theme/theme_controller.h"

namespace qc {

ThemeMode themeModeFromSetting(const QString &text)
{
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
    if (m_persist)
        m_persist(QStringLiteral("theme_mode"), themeModeName(mode));
    Q_EMIT changed();
}

} // namespace qc
