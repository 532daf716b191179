// The light, dark or system theme mode of the program; announces every change and
// persists it without waiting.
#pragma once

#include <QObject>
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
    void setMode(ThemeMode mode);

Q_SIGNALS:
    void changed();

private:
    ThemeMode m_mode;
    Persist m_persist;
};

} // namespace qc
