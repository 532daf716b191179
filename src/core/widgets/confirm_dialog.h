// The yes/no question every screen asks before an action, and the way a form dialog answers:
// its action button accepts, "انصراف" answers no, Escape and the close button answer nothing.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qc {

class FormDialog;

// Opens the form window-modally (its cancel button closes it with formCancelledCode(), the action
// button accepts) and resumes with the code it closed with.
QCoro::Task<int> openForm(FormDialog *dialog);
// As openForm, but the action button accepts only when check() passes; check shows the messages
// under the refused fields and brings the first into view, and the form stays open.
QCoro::Task<int> openForm(FormDialog *dialog, std::function<bool()> check);
// As openForm with check, but the form writes while it stays open (FormDialog::submitWrite): it
// closes accepted once save() has stored, and stays open with what was typed when it failed.
QCoro::Task<int> openForm(FormDialog *dialog, std::function<bool()> check, std::function<QCoro::Task<>()> save,
                          QString notDone);
int formCancelledCode();
// True for an accepted form, false for a cancelled one, none when it was dismissed.
std::optional<bool> formAnswer(int code);

// True from the action button, false from "انصراف", none when dismissed (Escape, closed).
// textWidth 0 lets the text wrap to the dialog's width.
QCoro::Task<std::optional<bool>> confirmDialog(QWidget *parent, QString title, QString text, QString actionText,
                                               bool danger, int textWidth = 0, QString actionIcon = {});

} // namespace qc
