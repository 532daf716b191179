// Runs a coroutine to its end inside a local event loop and hands back its result, or
// rethrows its exception with its own type (QCoro::waitFor hangs when the task throws).
#pragma once

#include "core/database/database_job.h"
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

// Waits for anything co_await takes (a future, a database job) the same way.
template <typename T, typename Awaitable>
T runSyncAwaiting(Awaitable awaitable, int timeoutMs)
{
    auto wrap = [](Awaitable a) -> QCoro::Task<T> {
        if constexpr (std::is_void_v<T>)
            co_await a;
        else
            co_return co_await a;
    };
    return runSync<T>(wrap(std::move(awaitable)), timeoutMs);
}

template <typename T>
T runSync(QFuture<T> future, int timeoutMs = 60000)
{
    return runSyncAwaiting<T>(std::move(future), timeoutMs);
}

template <typename T>
T runSync(DatabaseJob<T> job, int timeoutMs = 60000)
{
    return runSyncAwaiting<T>(std::move(job), timeoutMs);
}

} // namespace qc::test
