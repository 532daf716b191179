// The frame of every form dialog of the program, shown as a sheet inside the main window: a title
// with a close button, a column of content that scrolls when the window is too low for it, and a
// row of buttons at the end ("انصراف" and one action button). Window-modal, right to left.
#pragma once

#include <QDialog>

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

private:
    QVBoxLayout *m_body = nullptr;
    SheetBody *m_scroll = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_titleIcon = nullptr;
    QToolButton *m_close = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QPushButton *m_action = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace qc
