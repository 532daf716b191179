/*
 * Grants leases on lot and analyte pairs, one holder per pair. acquire marks a free pair held at
 * once, or queues a started promise and suspends on its future. A lease's release calls handOn,
 * which erases the pair's slot when nobody waits, or else finishes the oldest queued promise. That
 * way the pair goes straight to the next waiter without ever being marked free, and waiters are
 * served in the order they asked.
 */
#include "features/biochemistry/evaluation_gate.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

namespace qc {

EvaluationGate::Lease::Lease(Lease &&other) noexcept
    : m_gate(std::exchange(other.m_gate, nullptr)), m_key(other.m_key)
{
}

EvaluationGate::Lease &EvaluationGate::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        // The lease being overwritten gives up its own pair first, which may hand it to a waiter.
        release();
        m_gate = std::exchange(other.m_gate, nullptr);
        m_key = other.m_key;
    }
    return *this;
}

EvaluationGate::Lease::~Lease()
{
    release();
}

void EvaluationGate::Lease::release()
{
    // The exchange clears the gate before handing on, so a second release, or the destructor after
    // a release, hands on nothing.
    if (EvaluationGate *gate = std::exchange(m_gate, nullptr))
        gate->handOn(m_key);
}

EvaluationGate::~EvaluationGate()
{
    // Wake whoever still waits so that no coroutine hangs on a gate that is gone.
    for (auto &[key, slot] : m_slots)
        for (auto &p : slot.queue)
            p->finish();
}

EvaluationGate &EvaluationGate::shared()
{
    static EvaluationGate gate;
    return gate;
}

QCoro::Task<EvaluationGate::Lease> EvaluationGate::acquire(qint64 lotId, qint64 analyteId)
{
    const Key key{lotId, analyteId};
    // operator[] creates a slot that is not held for a pair never asked about before.
    Slot &slot = m_slots[key];
    if (!slot.held) {
        slot.held = true;
        co_return Lease(this, key);
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> turn = promise->future();
    slot.queue.push_back(promise);
    co_await turn;
    // handOn() kept the pair held for us.
    co_return Lease(this, key);
}

void EvaluationGate::handOn(Key key)
{
    auto it = m_slots.find(key);
    if (it == m_slots.end())
        return;
    Slot &slot = it->second;
    if (slot.queue.empty()) {
        // Erasing the slot is what makes the pair free again: isBusy then reports false and
        // waiting reports 0.
        m_slots.erase(it);
        return;
    }
    std::shared_ptr<QPromise<void>> next = slot.queue.front();
    slot.queue.pop_front();
    next->finish();
}

bool EvaluationGate::isBusy(qint64 lotId, qint64 analyteId) const
{
    auto it = m_slots.find(Key{lotId, analyteId});
    return it != m_slots.end() && it->second.held;
}

int EvaluationGate::waiting(qint64 lotId, qint64 analyteId) const
{
    auto it = m_slots.find(Key{lotId, analyteId});
    return it == m_slots.end() ? 0 : int(it->second.queue.size());
}

} // namespace qc
