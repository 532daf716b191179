// Helpers of the settings and users screen tests: a registry over a real database file,
// tasks started in the background, waiting for the interface, finding dialogs.
#pragma once

#include "app/app_registry.h"
#include "core/theme/theme_controller.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDialog>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qc::test {

// Processes events until pred() holds or the time is up; returns pred().
inline bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A task running in the background whose end the test waits for.
template <typename T>
class Started {
public:
    explicit Started(QCoro::Task<T> task) : m_state(std::make_shared<State>())
    {
        m_runner = run(std::move(task), m_state);
    }
    bool done() const { return m_state->done; }
    bool waitDone(int timeoutMs = 5000) const
    {
        return waitUntil([s = m_state] { return s->done; }, timeoutMs);
    }
    const T &value() const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return *m_state->value;
    }
    std::exception_ptr error() const { return m_state->error; }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };
    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            T v = co_await std::move(task);
            state->value = std::move(v);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }
    std::shared_ptr<State> m_state;
    QCoro::Task<> m_runner;
};

// The one visible dialog of type D, or nullptr.
template <typename D>
D *visibleDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

template <typename D>
D *waitForDialog(int timeoutMs = 5000)
{
    D *found = nullptr;
    waitUntil([&] { return (found = visibleDialog<D>()) != nullptr; }, timeoutMs);
    return found;
}

// A real database file with the registry of a run over it.
class SettingsFixture {
public:
    SettingsFixture()
        : theme(ThemeMode::light,
                [this](const QString &key, const QString &value) {
                    (void)db.db().run([key, value](sqlite::Connection &c) {
                        c.execute(QStringLiteral("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"),
                                  {key, value});
                    });
                }),
          registry(db.db(), theme)
    {
        AppRegistry::setCurrent(&registry);
    }
    ~SettingsFixture() { AppRegistry::setCurrent(nullptr); }

    TempDatabase db;
    ThemeController theme;
    AppRegistry registry;
};

} // namespace qc::test
