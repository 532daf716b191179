// The dialog that asks for the laboratory's name, and showLabNameDialog, which loads the
// current name, asks for a new one and stores it.
#pragma once

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qc {

class LabNameDialog : public QDialog {
    Q_OBJECT
public:
    // current: the name now in force; the default word leaves the field empty.
    explicit LabNameDialog(const QString &current, QWidget *parent = nullptr);

    // The field's text, trimmed.
    QString name() const;

    QLineEdit *field() const { return m_field; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void submit();

    QLineEdit *m_field = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_closed = false;
};

// Loads the name, asks for a new one over `caller` and stores it. Returns the saved name, or
// none when the dialog was cancelled or the caller went away. Database failures pass on.
QCoro::Task<std::optional<QString>> showLabNameDialog(QWidget *caller);

} // namespace qc
