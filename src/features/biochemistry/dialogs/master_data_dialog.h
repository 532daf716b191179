// The common road of the dialogs that create and edit biochemistry master data: the action
// button checks the fields (messages under them), then writes through the repository and
// closes once the write is done. While a write runs, further presses do nothing and the
// dialog cannot be cancelled; a failed write leaves the dialog open with what was typed, so
// that the user may try again, and says that notDone was not done and why.
#pragma once

#include "core/widgets/form_dialog.h"

#include <QCoroTask>

#include <optional>

class QLineEdit;

namespace qc {

class MasterDataDialog : public FormDialog {
    Q_OBJECT
public:
    // Result codes: saved (Accepted), cancelled ("انصراف"), and dismissed (Rejected: Escape or
    // the window's close button, which stand for a tap outside the dialog).
    static constexpr int kCancelled = 2;

    MasterDataDialog(const QString &title, const QString &actionText, const QString &notDone, QWidget *parent);

    // What the caller of a show...Dialog function gets: true when saved, false when
    // cancelled, none when dismissed.
    static std::optional<bool> outcome(int resultCode);

    // Opens the dialog window-modally, waits until it closes (or goes away with its parent)
    // and deletes it; gives the result code.
    static QCoro::Task<int> openAndDelete(MasterDataDialog *dialog);

protected:
    // Checks every field, showing its message under it (or clearing it); true when all pass.
    virtual bool check() = 0;
    // After a refused check: the first field with a message comes into view with the focus.
    virtual void revealRefusal();
    // The write of what the fields hold. It must not touch the dialog after its first
    // suspension (the dialog may be gone by then): take the values before it starts.
    virtual QCoro::Task<> save() = 0;

    // A write whose new id the dialog does not need.
    static QCoro::Task<> withoutId(QCoro::Task<qint64> writing);

    // Enter in the field presses the action button.
    void submitOnEnter(QLineEdit *field);

private:
    QCoro::Task<> submit();

    QString m_notDone;
};

// A text that begins with a Latin word ("CV", "SD") but is Persian: a leading right-to-left
// mark makes the label lay it out right to left, as the rest of the window.
QString rightToLeft(const QString &text);

// Makes a line edit a number field: left to right, numeric keyboard.
void makeNumberField(QLineEdit *field);

} // namespace qc
