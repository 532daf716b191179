// Runs a coroutine to its end inside a local event loop and hands back its result, or
// rethrows its exception with its own type (QCoro::waitFor hangs when the task throws).
#pragma once

#include "support/qt_printers.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QEventLoop>
#include <QFuture>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qc::test {

template <typename T>
T runSync(QCoro::Task<T> task, int timeoutMs = 60000)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto body = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<> running = body();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, [&] { loop.quit(); });
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("runSync: the task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Waits for a future the same way.
template <typename T>
T runSync(QFuture<T> future, int timeoutMs = 60000)
{
    auto wrap = [](QFuture<T> f) -> QCoro::Task<T> {
        if constexpr (std::is_void_v<T>)
            co_await f;
        else
            co_return co_await f;
    };
    return runSync<T>(wrap(std::move(future)), timeoutMs);
}

} // namespace qc::test
