/*
 * Runs one sign-in at a time against the UserRepository. It emits changed when a sign-in starts,
 * with busy set and the old error cleared, and again when it ends with a user or an error message.
 * logout clears both and emits once.
 */
#include "features/auth/session_controller.h"

#include "core/widgets/failure_notice.h"

#include "core/registry/app_registry.h"
#include "features/auth/user_repository.h"

#include <QPointer>

namespace qc {

SessionController::SessionController(UserRepository &users, QObject *parent) : QObject(parent), m_users(users) {}

std::unique_ptr<SessionController> SessionController::makeForRegistry(AppRegistry &registry)
{
    return std::make_unique<SessionController>(registry.get<UserRepository>());
}

QString SessionController::wrongCredentialsText() { return QStringLiteral("نام کاربری یا رمز عبور نادرست است."); }

QString SessionController::deactivatedText()
{
    return QStringLiteral("این حساب کاربری غیرفعال شده است. برای فعال‌سازی با مدیر سیستم تماس بگیرید.");
}

QCoro::Task<bool> SessionController::login(QString username, QString password)
{
    if (m_busy)
        co_return false;
    // If the controller is destroyed during either await, the coroutine returns false without
    // touching its members.
    QPointer<SessionController> self(this);
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();

    std::optional<User> user;
    bool deactivated = false;
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<User>> auth = m_users.authenticate(username, password);
        user = co_await std::move(auth);
        if (!user) {
            // Asked only after a failed match, to tell a deactivated account apart from wrong
            // credentials.
            QCoro::Task<bool> check = m_users.isDeactivated(username, password);
            deactivated = co_await std::move(check);
        }
    } catch (...) {
        // Any exception becomes a message with this prefix; busy is still cleared below.
        failure = QStringLiteral("خطا در ورود: ") + failureReason(std::current_exception());
    }
    if (!self)
        co_return false;

    m_busy = false;
    if (failure) {
        m_error = failure;
        Q_EMIT changed();
        co_return false;
    }
    if (user) {
        m_user = std::move(user);
        Q_EMIT changed();
        co_return true;
    }
    m_error = deactivated ? deactivatedText() : wrongCredentialsText();
    Q_EMIT changed();
    co_return false;
}

void SessionController::logout()
{
    m_user.reset();
    m_error.reset();
    Q_EMIT changed();
}

} // namespace qc
