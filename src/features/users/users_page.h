// The page of the users module (administrators only): every account, adding one, a new
// password for any account, and deactivating or reactivating an account. Accounts are never
// deleted. Each action checks again that an administrator is signed in.
#pragma once

#include "core/widgets/deferred_rebuild.h"
#include "features/auth/user.h"

#include <QCoroTask>
#include <QList>
#include <QScrollArea>

class QPushButton;
class QVBoxLayout;

namespace qc {

class NewUserDialog;
class ReadFailurePanel;
class SessionController;
class UserRepository;

class UsersPage : public QScrollArea {
    Q_OBJECT
public:
    explicit UsersPage(QWidget *parent = nullptr);

    // Reads every account and shows them (only for an administrator).
    QCoro::Task<> load();
    // The new-user dialog; ends when it closes.
    QCoro::Task<> add();
    // The new-password dialog for the account; ends once the password is stored or cancelled.
    QCoro::Task<> changePassword(User user);
    // Deactivates an active account or reactivates a deactivated one, after the guards and
    // the question.
    QCoro::Task<> toggleActive(User user);

    const QList<User> &users() const { return m_users; }
    bool isLoading() const { return m_loading; }
    QPushButton *addButton() const { return m_addButton; }
    ReadFailurePanel *readFailure() const { return m_failure; }
    // The row of an account (its buttons are named "passwordButton" and "activeButton").
    QWidget *rowFor(qint64 userId) const;

    static QString duplicateText();
    static QString adminOnlyText();
    // What a failed reading of the accounts says.
    static QString listNotReadText();

Q_SIGNALS:
    // The list was read and shown again.
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // True when an administrator is signed in; otherwise an amber message and false.
    bool allowed();
    void rebuild();
    QWidget *buildRow(const User &user, QWidget *parent);
    QCoro::Task<> create(NewUserDialog *dialog);
    // Starts an action from a button; its failure ends it without a message.
    void launch(QCoro::Task<> task);

    UserRepository &repo();
    SessionController &session();

    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    ReadFailurePanel *m_failure = nullptr;
    QPushButton *m_addButton = nullptr;
    QList<User> m_users;
    bool m_loading = true;
    bool m_started = false;
    bool m_adding = false;
    bool m_toggling = false;
    bool m_changingPassword = false;
    // The rows' icons are tinted for one theme: made anew after a theme change.
    DeferredRebuild m_retint;
};

} // namespace qc
