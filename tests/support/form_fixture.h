// Helpers of the form and page tests, over the shared widget-test fixture: tasks
// started in the background and the dialogs they open.
#pragma once

#include "support/ui_fixture.h"

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qc::test {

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

// A task without a result, running in the background; value() is true once it ended.
inline QCoro::Task<bool> ended(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// Starts a task in the background; its failure is dropped.
inline void launchForTest(QCoro::Task<> task)
{
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}

} // namespace qc::test
