/*
 * Wires a FormDialog's cancel and action buttons to close codes and awaits the result: cancel
 * closes with a private code, the action button accepts (after a check, or through submitWrite),
 * and any other close maps to no answer in formAnswer. confirmDialog builds such a dialog around a
 * wrapping plain-text message, awaits it through openForm, and deletes it afterwards if it still
 * exists.
 */
#include "core/widgets/confirm_dialog.h"

#include "core/widgets/dialog_wait.h"
#include "core/widgets/form_dialog.h"
#include "core/utils/text.h"
#include "core/widgets/icons.h"
#include "core/widgets/wrapping_label.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qc {

namespace {
// Differs from QDialog::Accepted (1) and Rejected (0), so formAnswer can tell a cancel from a
// dismissal.
constexpr int kCancelled = 2;
} // namespace

int formCancelledCode()
{
    return kCancelled;
}

std::optional<bool> formAnswer(int code)
{
    if (code == QDialog::Accepted)
        return true;
    if (code == kCancelled)
        return false;
    return std::nullopt;
}

QCoro::Task<int> openForm(FormDialog *dialog)
{
    return openForm(dialog, [] { return true; });
}

QCoro::Task<int> openForm(FormDialog *dialog, std::function<bool()> check)
{
    // Removes every connection from the cancel button to the dialog, so a click closes only with
    // kCancelled and not also by the dialog's own handling.
    QObject::disconnect(dialog->cancelButton(), nullptr, dialog, nullptr);
    QObject::connect(dialog->cancelButton(), &QPushButton::clicked, dialog, [dialog] { dialog->done(kCancelled); });
    QObject::connect(dialog->actionButton(), &QPushButton::clicked, dialog, [dialog, check = std::move(check)] {
        // Runs on each click; a false result leaves the form open.
        if (check())
            dialog->accept();
    });
    return openAndWait(dialog);
}

QCoro::Task<int> openForm(FormDialog *dialog, std::function<bool()> check, std::function<QCoro::Task<>()> save,
                          QString notDone)
{
    QObject::disconnect(dialog->cancelButton(), nullptr, dialog, nullptr);
    QObject::connect(dialog->cancelButton(), &QPushButton::clicked, dialog, [dialog] {
        // While a write is running, cancel is ignored and the form stays open.
        if (!dialog->saving())
            dialog->done(kCancelled);
    });
    QObject::connect(dialog->actionButton(), &QPushButton::clicked, dialog,
                     [dialog, check = std::move(check), save = std::move(save), notDone] {
                         dialog->submitWrite(check, save, notDone);
                     });
    return openAndWait(dialog);
}

QCoro::Task<std::optional<bool>> confirmDialog(QWidget *parent, QString title, QString text, QString actionText,
                                               bool danger, int textWidth, QString actionIcon)
{
    // QPointer becomes null if the dialog is destroyed while the coroutine is suspended. Example:
    // textWidth 300 gives a 348-wide dialog; textWidth 0 gives 420.
    QPointer<FormDialog> dialog =
        new FormDialog(title, textWidth > 0 ? textWidth + 48 : 420, actionText, parent,
                       danger ? FormDialog::Action::danger : FormDialog::Action::filled);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    auto *label = new WrappingLabel(messageText(text), dialog);
    label->setObjectName(QStringLiteral("confirmText"));
    label->setTextFormat(Qt::PlainText);
    if (textWidth > 0)
        label->setFixedWidth(textWidth);
    dialog->body()->addWidget(label);
    if (!actionIcon.isEmpty())
        dialog->actionButton()->setIcon(tintedIcon(actionIcon, Qt::white));
    QCoro::Task<int> wait = openForm(dialog);
    const int code = co_await std::move(wait);
    // Checked because the dialog may already be gone when the wait resumes.
    if (dialog)
        dialog->deleteLater();
    co_return formAnswer(code);
}

} // namespace qc
