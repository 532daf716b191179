#include "core/widgets/reread_when_gone.h"

#include "core/database/row_gone.h"

#include <QTimer>
#include <QWidget>

namespace qc {

namespace {

// What a screen does when a write of it found its row gone; a child of the screen.
class GoneReread : public QObject {
public:
    GoneReread(QWidget *screen, std::function<void()> reread) : QObject(screen), m_reread(std::move(reread)) {}
    void run() const { m_reread(); }

private:
    std::function<void()> m_reread;
};

GoneReread *goneRereadOf(const QObject *screen)
{
    for (QObject *child : screen->children())
        if (auto *r = dynamic_cast<GoneReread *>(child))
            return r;
    return nullptr;
}

} // namespace

void rereadWhenRowGone(QWidget *screen, std::function<void()> reread)
{
    delete goneRereadOf(screen);
    new GoneReread(screen, std::move(reread));
}

void rereadIfRowGone(QWidget *context, const std::exception_ptr &e)
{
    if (!isRowGone(e))
        return;
    for (QWidget *w = context; w; w = w->parentWidget())
        if (GoneReread *r = goneRereadOf(w)) {
            // Queued: the action that failed still resets its busy state when the notice returns.
            QTimer::singleShot(0, r, [r] { r->run(); });
            return;
        }
}

} // namespace qc
