// The frame of every form dialog of the program: a title, a column of content, and a row of buttons at
// the end ("انصراف" and one action button). Window-modal, right to left.
#pragma once

#include <QDialog>

class QPushButton;
class QVBoxLayout;

namespace qc {

class FormDialog : public QDialog {
    Q_OBJECT
public:
    enum class Action { filled, danger };

    FormDialog(const QString &title, int width, const QString &actionText, QWidget *parent = nullptr,
               Action action = Action::filled);

    QVBoxLayout *body() const { return m_body; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QVBoxLayout *m_body = nullptr;
    QPushButton *m_action = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace qc
