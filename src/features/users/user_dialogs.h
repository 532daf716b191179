// The dialogs of the users page: a new account, a new password, and the question before an
// account is deactivated or reactivated.
#pragma once

#include "core/widgets/form_dialog.h"

#include <memory>

class QComboBox;
class QLabel;

namespace qc {

class FieldBlock;
class FieldHold;

struct NewUserInput {
    QString fullName; // as typed
    QString username; // as typed; the repository trims it
    QString password; // never trimmed
    QString role;     // "operator", "supervisor" or "admin"
};

// The shortest password an account may get.
constexpr int kMinPasswordLength = 4;
// True when the password has at least kMinPasswordLength characters (blanks count).
bool passwordLongEnough(const QString &password);

// Checks its fields on "ذخیره" and then announces submitted(); stays open while the caller
// saves. While saving, its fields are held and a further press says so instead of saving.
class NewUserDialog : public FormDialog {
    Q_OBJECT
public:
    explicit NewUserDialog(QWidget *parent = nullptr);
    ~NewUserDialog() override;

    NewUserInput input() const;
    bool saving() const { return m_saving; }
    void setSaving(bool saving);
    // Ignored while the account is being stored: it cannot be taken back.
    void reject() override;

    FieldBlock *fullName() const { return m_fullName; }
    FieldBlock *username() const { return m_username; }
    FieldBlock *password() const { return m_password; }
    QComboBox *role() const { return m_role; }

Q_SIGNALS:
    void submitted();

private:
    void submit();
    bool check();

    FieldBlock *m_fullName = nullptr;
    FieldBlock *m_username = nullptr;
    FieldBlock *m_password = nullptr;
    QComboBox *m_role = nullptr;
    bool m_saving = false;
    std::unique_ptr<FieldHold> m_hold;
};

// Asks twice for a new password. Once both checks pass it stores the password with save while it
// stays open, and closes (accepted) once that is stored; a failed write leaves it open with what
// was typed and says that notDone was not done. Without a save it closes as soon as both pass.
class NewPasswordDialog : public FormDialog {
    Q_OBJECT
public:
    explicit NewPasswordDialog(const QString &fullName, QWidget *parent = nullptr,
                               std::function<QCoro::Task<>(QString)> save = {}, QString notDone = {});

    QString password() const;
    FieldBlock *first() const { return m_first; }
    FieldBlock *repeat() const { return m_repeat; }

private:
    void submit();

    bool check();

    FieldBlock *m_first = nullptr;
    FieldBlock *m_repeat = nullptr;
    std::function<QCoro::Task<>(QString)> m_save;
    QString m_notDone;
};

// The question before the active state of an account changes.
class ActivationDialog : public FormDialog {
    Q_OBJECT
public:
    // deactivate: true to ask about deactivating, false about reactivating.
    ActivationDialog(bool deactivate, const QString &fullName, QWidget *parent = nullptr);
    QLabel *message() const { return m_message; }

private:
    QLabel *m_message = nullptr;
};

} // namespace qc
