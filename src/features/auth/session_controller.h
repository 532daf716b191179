// Who is signed in to this run of the program, the message of the last failed sign-in, and
// whether a sign-in is running. One per run, in the shared-object registry.
#pragma once

#include "features/auth/user.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace qc {

class AppRegistry;
class UserRepository;

class SessionController : public QObject {
    Q_OBJECT
public:
    explicit SessionController(UserRepository &users, QObject *parent = nullptr);
    static std::unique_ptr<SessionController> makeForRegistry(AppRegistry &registry);

    // The signed-in account as it was at sign-in.
    const std::optional<User> &user() const { return m_user; }
    bool isSignedIn() const { return m_user.has_value(); }
    bool isAdmin() const { return m_user && m_user->isAdmin(); }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }

    // Signs in with the texts as typed; false with error() set when refused or failed.
    // A call while another sign-in runs does nothing and gives false.
    QCoro::Task<bool> login(QString username, QString password);
    void logout();

    static QString wrongCredentialsText();
    static QString deactivatedText();

Q_SIGNALS:
    // The user, the error or the busy flag changed.
    void changed();

private:
    UserRepository &m_users;
    std::optional<User> m_user;
    std::optional<QString> m_error;
    bool m_busy = false;
};

} // namespace qc
