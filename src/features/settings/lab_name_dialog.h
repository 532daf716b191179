// The dialog that asks for the laboratory's name, and showLabNameDialog, which loads the
// current name, asks for a new one and stores it.
#pragma once

#include "core/widgets/form_dialog.h"

#include <QCoroTask>

#include <optional>

class QLineEdit;

namespace qc {

class FieldBlock;

class LabNameDialog : public FormDialog {
    Q_OBJECT
public:
    // current: the name now in force; the default word leaves the field empty.
    explicit LabNameDialog(const QString &current, QWidget *parent = nullptr);

    // The field's text, trimmed.
    QString name() const;

    QLineEdit *field() const { return m_field; }
    FieldBlock *block() const { return m_block; }
    QPushButton *saveButton() const { return actionButton(); }

    // Refuses an empty name with the field's message; true when the name may be stored.
    bool check();

private:
    FieldBlock *m_block = nullptr;
    QLineEdit *m_field = nullptr;
};

// Loads the name, asks for a new one over `caller` and stores it while the dialog stays open.
// Returns the saved name, or none when the dialog was cancelled or the caller went away. A
// failed write leaves the dialog open with what was typed and says so.
QCoro::Task<std::optional<QString>> showLabNameDialog(QWidget *caller);

} // namespace qc
