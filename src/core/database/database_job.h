// A job handed to the database worker, awaited with co_await.
//
// The worker runs jobs one at a time in the order they were submitted, and each job's end is
// posted to the main thread's event queue in that order. Awaiting a plain QFuture resumes at
// once when the future has already finished, which lets a later, quick job resume before an
// earlier one still waiting in the queue: an older read then lands on the screen after a
// newer one and shows data that is no longer true. A DatabaseJob always resumes through the
// event queue, so the coroutines awaiting jobs resume in the order the jobs were submitted.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <coroutine>
#include <type_traits>
#include <utility>

namespace qc {

template <typename R>
class DatabaseJob {
public:
    explicit DatabaseJob(QFuture<R> future) : m_future(std::move(future)) {}

    // The underlying future, for code that waits without a coroutine.
    QFuture<R> future() const { return m_future; }
    bool isFinished() const { return m_future.isFinished(); }

    class Awaiter {
    public:
        explicit Awaiter(QFuture<R> future) : m_future(std::move(future)) {}

        // Never resumes inline, not even when the job has already ended: see above.
        bool await_ready() const noexcept { return false; }

        void await_suspend(std::coroutine_handle<> waiting)
        {
            auto *watcher = new QFutureWatcher<R>();
            QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, waiting]() mutable {
                watcher->deleteLater();
                waiting.resume();
            });
            // On a future that has already ended the watcher posts its finish to the queue.
            watcher->setFuture(m_future);
        }

        R await_resume()
        {
            // Does not wait (the job has ended); rethrows the job's exception with its type.
            m_future.waitForFinished();
            if constexpr (!std::is_void_v<R>) {
                // The result is handed over once, to the one awaiting coroutine: moved out of the
                // future, not copied (a period's results can be hundreds of thousands of records).
                return m_future.takeResult();
            }
        }

    private:
        QFuture<R> m_future;
    };

    Awaiter operator co_await() const { return Awaiter(m_future); }

private:
    QFuture<R> m_future;
};

} // namespace qc
