// Whether the operating system is set to a dark appearance, and notice when that changes.
// Qt 6.4 cannot tell, so the program asks the system itself; tests use a fake.
#pragma once

#include <QObject>

#include <memory>

namespace qc {

class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isDark() const = 0;

    // Windows: the personalisation setting of the current user, followed through the system's
    // change notification. Elsewhere: the brightness of the platform palette at start-up (so it
    // must be made before the program installs its own palette).
    static std::unique_ptr<SystemColorScheme> makeNative(QObject *parent = nullptr);

Q_SIGNALS:
    void changed();
};

// A scheme that says what it is told (tests).
class FixedColorScheme : public SystemColorScheme {
    Q_OBJECT
public:
    explicit FixedColorScheme(bool dark = false, QObject *parent = nullptr) : SystemColorScheme(parent), m_dark(dark) {}
    bool isDark() const override { return m_dark; }
    void setDark(bool dark)
    {
        if (dark == m_dark)
            return;
        m_dark = dark;
        Q_EMIT changed();
    }

private:
    bool m_dark;
};

} // namespace qc
