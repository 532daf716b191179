/*
 * Runs queued jobs on one thread, which starts with the first post and, on destruction, finishes
 * the whole queue before it is joined. The deque and the stop flag are shared under one mutex, and
 * the condition variable wakes the loop.
 */
#include "core/database/database_worker.h"

namespace qc {

DatabaseWorker::~DatabaseWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void DatabaseWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
    }
    m_wake.notify_one();
}

bool DatabaseWorker::isWorkerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

void DatabaseWorker::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return; // stopping, and every queued job has run
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Runs outside the lock, so post can queue more jobs while this one runs.
        job();
    }
}

} // namespace qc
