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
    connect(cancelButton(), &QPushButton::clicked, this, [this] {
        if (!m_saving)
            done(kCancelled);
    });
    connect(actionButton(), &QPushButton::clicked, this, [this] { submit(); });
}

std::optional<bool> MasterDataDialog::outcome(int resultCode)
{
    if (resultCode == QDialog::Accepted)
        return true;
    if (resultCode == kCancelled)
        return false;
    return std::nullopt;
}

QCoro::Task<int> MasterDataDialog::openAndDelete(MasterDataDialog *dialog)
{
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
    co_await std::move(writing);
}

void MasterDataDialog::reject()
{
    if (!m_saving)
        QDialog::reject();
}

void MasterDataDialog::submitOnEnter(QLineEdit *field)
{
    connect(field, &QLineEdit::returnPressed, this, [this] { submit(); });
}

QCoro::Task<> MasterDataDialog::submit()
{
    // A press that reaches a dialog already closed by the save before it stores nothing again.
    if (m_saving || !isVisible())
        co_return;
    if (!check()) {
        revealRefusal();
        co_return;
    }
    m_saving = true;
    actionButton()->setEnabled(false);
    cancelButton()->setEnabled(false);
    QPointer<MasterDataDialog> self(this);
    bool stored = true;
    std::exception_ptr failure;
    try {
        QCoro::Task<> writing = save();
        co_await std::move(writing);
    } catch (...) {
        // The dialog stays open with what the user typed.
        stored = false;
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        // At the foot of the window behind the dialog, where it hides none of its buttons.
        showFailure(parentWidget() ? parentWidget() : this, m_notDone, failure);
    m_saving = false;
    actionButton()->setEnabled(true);
    cancelButton()->setEnabled(true);
    if (stored && isVisible())
        done(QDialog::Accepted);
}

QString rightToLeft(const QString &text)
{
    return rtlLine(text);
}

void makeNumberField(QLineEdit *field)
{
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

} // namespace qc
