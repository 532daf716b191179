#include "core/widgets/deferred_rebuild.h"

#include <QMetaObject>

namespace qc {

struct DeferredRebuild::Pending {
    std::function<void()> rebuild;
    bool queued = false;
};

DeferredRebuild::DeferredRebuild(QWidget *owner, std::function<void()> rebuild)
    : m_owner(owner), m_pending(std::make_shared<Pending>())
{
    m_pending->rebuild = std::move(rebuild);
}

void DeferredRebuild::request()
{
    if (!m_owner || m_pending->queued)
        return;
    m_pending->queued = true;
    // Queued on the owner, so the call goes with it; the weak pointer covers this object going first.
    std::weak_ptr<Pending> weak = m_pending;
    QPointer<QWidget> owner = m_owner;
    QMetaObject::invokeMethod(
        m_owner.data(),
        [weak, owner] {
            const std::shared_ptr<Pending> pending = weak.lock();
            if (!pending)
                return;
            pending->queued = false;
            if (owner && pending->rebuild)
                pending->rebuild();
        },
        Qt::QueuedConnection);
}

bool DeferredRebuild::isPending() const { return m_pending->queued; }

} // namespace qc
