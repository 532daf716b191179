// Lets one piece of work on a lot and analyte pair (storing a result, excluding, editing or deleting one,
// recording a corrective action, a reload) run at a time in the whole program; the others wait their
// turn in the order they asked. Every evaluation with storing on passes through it, so two evaluations
// of one pair never interleave, whichever panel started them.
#pragma once

#include <QCoroTask>
#include <QtGlobal>

#include <deque>
#include <map>
#include <memory>
#include <utility>

template <typename T>
class QPromise;

namespace qc {

class EvaluationGate {
public:
    using Key = std::pair<qint64, qint64>; // lot id, analyte id

    // Holds the pair until it is destroyed (or released); move-only.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease();
        void release();
        bool holds() const { return m_gate != nullptr; }

    private:
        friend class EvaluationGate;
        Lease(EvaluationGate *gate, Key key) : m_gate(gate), m_key(key) {}
        EvaluationGate *m_gate = nullptr;
        Key m_key{};
    };

    EvaluationGate() = default;
    EvaluationGate(const EvaluationGate &) = delete;
    EvaluationGate &operator=(const EvaluationGate &) = delete;
    ~EvaluationGate();

    // The gate of the running program.
    static EvaluationGate &shared();

    // Resolves once the pair is free for the caller; at once when nobody holds it.
    QCoro::Task<Lease> acquire(qint64 lotId, qint64 analyteId);

    // True while someone holds the pair (whether or not others wait).
    bool isBusy(qint64 lotId, qint64 analyteId) const;
    // How many callers wait behind the holder.
    int waiting(qint64 lotId, qint64 analyteId) const;

private:
    struct Slot {
        bool held = false;
        std::deque<std::shared_ptr<QPromise<void>>> queue;
    };
    void handOn(Key key);
    std::map<Key, Slot> m_slots;
};

} // namespace qc
