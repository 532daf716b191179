/*
 * Turns a dialog's close into an awaited result through a shared QPromise. Whichever comes first
 * completes it: finished with its code, or destruction with Rejected. The coroutine then resumes
 * on the promise's future.
 */
#include "core/widgets/dialog_wait.h"

#include <QCoroFuture>
#include <QDialog>
#include <QFuture>
#include <QPromise>

#include <memory>

namespace qc {

QCoro::Task<int> openAndWait(QDialog *dialog)
{
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> closed = promise->future();
    promise->start();
    auto finish = [promise](int code) {
        // A dialog that finishes and is later destroyed fires both connections; this guard keeps
        // the second from adding a result.
        if (promise->future().isFinished())
            return;
        promise->addResult(code);
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, finish);
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(QDialog::Rejected); });
    dialog->open();
    const int code = co_await closed;
    co_return code;
}

} // namespace qc
