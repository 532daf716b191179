// Runs a widget's rebuild of its own children on the event loop, once however often it was
// asked for before the loop came round. A theme change repolishes every widget of the program
// in one pass; a widget deleted or made in the middle of that pass brings the program down, so
// a style, palette or font change handler that needs new children asks for them here instead.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qc {

class DeferredRebuild {
public:
    // `rebuild` runs only while `owner` exists and this object has not been destroyed.
    DeferredRebuild(QWidget *owner, std::function<void()> rebuild);
    DeferredRebuild(const DeferredRebuild &) = delete;
    DeferredRebuild &operator=(const DeferredRebuild &) = delete;

    // Asks for one rebuild once the current event has been handled.
    void request();
    bool isPending() const;

private:
    struct Pending;
    QPointer<QWidget> m_owner;
    std::shared_ptr<Pending> m_pending;
};

} // namespace qc
