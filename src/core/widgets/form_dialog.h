// The frame of every form dialog of the program, shown as a sheet inside the main window: a title
// with a close button, a column of content that scrolls when the window is too low for it, and a
// row of buttons at the end ("انصراف" and one action button). Window-modal, right to left.
#pragma once

#include <QCoroTask>
#include <QDialog>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qc {

class SheetBody;

class FormDialog : public QDialog {
    Q_OBJECT
public:
    enum class Action { filled, danger };

    FormDialog(const QString &title, int width, const QString &actionText, QWidget *parent = nullptr,
               Action action = Action::filled);

    QVBoxLayout *body() const { return m_body; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Closes the dialog without an answer, as Escape does.
    QToolButton *closeButton() const { return m_close; }
    QLabel *titleLabel() const { return m_title; }
    // The row of buttons, for a dialog with a third one (placed before the action button).
    QHBoxLayout *buttonRow() const { return m_buttons; }

    // An icon in a colour before the title (a warning, a cancel sign).
    void setTitleIcon(const QString &icon, const QColor &color);

    // The press of the action button of a form that writes while it stays open. check() shows
    // the messages under the refused fields, brings the first into view and says whether all
    // pass; then save() writes. While it runs, every button of the row is disabled, further
    // presses do nothing and the form can be neither cancelled nor dismissed: the write cannot
    // be taken back, so the form waits for it.
    // A stored write closes the form accepted; a failed one leaves it open with what was typed
    // and its buttons usable, and says over the window behind it that notDone was not done and
    // why. save() must not touch the form after its first suspension (it may be gone by then):
    // it takes the values before.
    QCoro::Task<> submitWrite(std::function<bool()> check, std::function<QCoro::Task<>()> save, QString notDone);
    bool saving() const { return m_saving; }
    // Not taken while a write runs, and says so.
    void reject() override;

private:
    QVBoxLayout *m_body = nullptr;
    SheetBody *m_scroll = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_titleIcon = nullptr;
    QToolButton *m_close = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QPushButton *m_action = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_saving = false;
};

} // namespace qc
