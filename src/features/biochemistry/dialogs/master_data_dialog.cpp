/*
 * Provides the shared behaviour of the master-data dialogs. The constructor rewires Cancel so that
 * it closes with kCancelled instead of rejecting, and it routes the action button (and Enter in
 * any field passed to submitOnEnter) to submit. submit hands FormDialog's submitWrite two steps: a
 * check, which reveals the first refused field when it fails, and the subclass's save as the
 * write. Callers open a dialog through openAndDelete and turn its result code into true, false or
 * none with outcome.
 */
#include "features/biochemistry/dialogs/master_data_dialog.h"

#include "core/utils/text.h"
#include "core/widgets/dialog_wait.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/field_reveal.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace qc {

namespace {
constexpr int kDialogWidth = 420;
}

MasterDataDialog::MasterDataDialog(const QString &title, const QString &actionText, const QString &notDone,
                                   QWidget *parent)
    : FormDialog(title, kDialogWidth, actionText, parent), m_notDone(notDone)
{
    // "انصراف" answers false, unlike a dismissal, which answers nothing.
    disconnect(cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
    // A press while saving() is true is ignored, so the dialog cannot close as cancelled while a
    // write is running.
    connect(cancelButton(), &QPushButton::clicked, this, [this] {
        if (!saving())
            done(kCancelled);
    });
    connect(actionButton(), &QPushButton::clicked, this, [this] { submit(); });
}

std::optional<bool> MasterDataDialog::outcome(int resultCode)
{
    // Accepted (1) gives true and kCancelled (2) gives false; Rejected (0), or any other code,
    // gives none.
    if (resultCode == QDialog::Accepted)
        return true;
    if (resultCode == kCancelled)
        return false;
    return std::nullopt;
}

QCoro::Task<int> MasterDataDialog::openAndDelete(MasterDataDialog *dialog)
{
    // The guard turns null if the dialog is destroyed while it is awaited, for example together
    // with its parent, so deleteLater is called only on a live object.
    QPointer<MasterDataDialog> guard(dialog);
    QCoro::Task<int> closing = openAndWait(dialog);
    const int code = co_await std::move(closing);
    if (guard)
        guard->deleteLater();
    co_return code;
}

void MasterDataDialog::revealRefusal()
{
    revealRefusedField(firstFieldWithMessage(this));
}

QCoro::Task<> MasterDataDialog::withoutId(QCoro::Task<qint64> writing)
{
    // Awaits the write and drops its id, so that a repository call returning Task<qint64> fits
    // save's Task<> type.
    co_await std::move(writing);
}

void MasterDataDialog::submitOnEnter(QLineEdit *field)
{
    // Each call adds one more connection, so wiring the same field twice would submit twice for
    // each Enter.
    connect(field, &QLineEdit::returnPressed, this, [this] { submit(); });
}

QCoro::Task<> MasterDataDialog::submit()
{
    return submitWrite(
        [this] {
            if (check())
                return true;
            revealRefusal();
            return false;
        },
        [this] { return save(); }, m_notDone);
}

QString rightToLeft(const QString &text)
{
    return rtlLine(text);
}

void makeNumberField(QLineEdit *field)
{
    // This keeps digits, signs and decimal points reading left to right inside the right-to-left
    // window, and asks for a numeric input method.
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

} // namespace qc
