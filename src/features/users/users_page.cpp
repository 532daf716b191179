/*
 * The users page reads every account from the UserRepository the first time it is shown, and
 * rebuilds its body as a lock notice, a loading ring or a card of rows. Each row's buttons start a
 * coroutine through launch(), wrapped by ScrollKeeper::keepingRow. The add button opens a
 * NewUserDialog whose submitted() starts create(). The flags m_adding, m_changingPassword and
 * m_toggling let only one dialog of each kind be open at a time, and each action checks the
 * administrator right again where it writes. Coroutines keep a QPointer to the page and test it
 * after every co_await, since the page can be destroyed while they wait; a successful write ends
 * by calling load() again.
 */
#include "features/users/users_page.h"

#include "core/database/sqlite.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/reread_when_gone.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/app_card.h"
#include "core/widgets/dialog_wait.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/scroll_keeper.h"
#include "core/widgets/section_header.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/widget_pieces.h"
#include "features/auth/session_controller.h"
#include "features/auth/user_repository.h"
#include "features/users/user_dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <sqlite3.h>

namespace qc {

namespace {

// A round badge showing the first character of the full name, drawn in the primary colour on a
// faint disc of the same colour.
class Avatar : public QWidget {
public:
    // A name of nothing but blanks shows "؟".
    Avatar(const QString &fullName, QWidget *parent) : QWidget(parent), m_letter(firstCharacter(fullName))
    {
        if (m_letter.isEmpty())
            m_letter = QStringLiteral("؟");
        // The painting fills rect(), so the disc is a circle only because width and height are
        // equal.
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The disc is the primary colour at 0.15 alpha, and the letter goes on top in the full
        // colour.
        p.setBrush(withAlpha(colors::primary, 0.15));
        p.drawEllipse(rect());
        QFont f = AppTheme::font(TextStyle::titleMedium);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(colors::primary);
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// An outlined button in one colour (the red deactivation, the green reactivation).
QPushButton *coloredOutlined(const QString &text, const QString &icon, const QColor &color, QWidget *parent)
{
    // The "variant" property lets the application style sheet treat the button as outlined. The
    // local sheet then sets the text and border colour and adds a hover background at 0.08 alpha,
    // written as HexArgb because plain name() drops the alpha.
    auto *b = new QPushButton(text, parent);
    b->setProperty("variant", QStringLiteral("outlined"));
    b->setIcon(tintedIcon(icon, color));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(color.name(), withAlpha(color, 0.08).name(QColor::HexArgb)));
    return b;
}

} // namespace

// Shown by create() when the repository reports a UNIQUE constraint violation.
QString UsersPage::duplicateText()
{
    return QStringLiteral("این نام کاربری قبلاً وجود دارد");
}

// Passed to the failure panel by load() when the list cannot be read.
QString UsersPage::listNotReadText()
{
    return QStringLiteral("فهرست کاربران خوانده نشد");
}

QString UsersPage::adminOnlyText()
{
    // Used both for allowed()'s warning and for the lock notice that rebuild() shows a
    // non-administrator.
    return QStringLiteral("مدیریت کاربران فقط برای مدیر سیستم مجاز است");
}

UsersPage::UsersPage(QWidget *parent)
    : QScrollArea(parent), m_retint(this, [this] {
          // A retint is skipped until the first successful reading, because before that there are
          // no tinted row icons to renew.
          if (m_body && !m_loading)
              rebuild();
      })
{
    setObjectName(QStringLiteral("UsersPage"));
    // A write on an account removed elsewhere: the list is read again without it.
    rereadWhenRowGone(this, [self = QPointer<UsersPage>(this)] {
        if (self)
            startDetached(self->load());
    });
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The column holds the header at index 0 and the failure panel at index 1, and ends with a
    // stretch; rebuild() inserts the body at index 2.
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("pageContent"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(16);

    m_addButton = new QPushButton(QStringLiteral("کاربر جدید"), content);
    m_addButton->setObjectName(QStringLiteral("addUserButton"));
    m_addButton->setIcon(tintedIcon(QStringLiteral("person_add"), Qt::white));
    connect(m_addButton, &QPushButton::clicked, this, [this] { launch(add()); });
    m_column->addWidget(new SectionHeader(QStringLiteral("مدیریت کاربران"), QStringLiteral("ایجاد و مدیریت دسترسی کاربران"),
                                          QStringLiteral("group"), {m_addButton}, content));
    m_failure = new ReadFailurePanel(content);
    // Whether the panel is failing decides if the loading ring is drawn, so its changes rebuild
    // the body.
    connect(m_failure, &ReadFailurePanel::failingChanged, this, [this] { rebuild(); });
    m_column->addWidget(m_failure);
    m_column->addStretch(1);
    setWidget(content);
    new ScrollKeeper(this);

    // Hiding the button is only a convenience; add() still goes through allowed().
    if (!session().isAdmin())
        m_addButton->hide();
    // m_loading starts true, so this first build shows the ring, or the lock notice for a
    // non-administrator.
    rebuild();
}

UserRepository &UsersPage::repo()
{
    // Looked up in the registry on each call rather than kept in a member.
    return AppRegistry::current().get<UserRepository>();
}

SessionController &UsersPage::session()
{
    return AppRegistry::current().get<SessionController>();
}

bool UsersPage::allowed()
{
    if (session().isAdmin())
        return true;
    SnackBar::show(this, adminOnlyText(), colors::warning);
    return false;
}

void UsersPage::launch(QCoro::Task<> task)
{
    // Each action tells its own failures; one that still escapes is told here. The page keeps
    // what it showed.
    startDetached(this, QStringLiteral("کار انجام نشد"), std::move(task));
}

void UsersPage::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // A palette change asks for a deferred rebuild instead of rebuilding at once, and only once
    // rows exist.
    if (event->type() == QEvent::PaletteChange && m_body && !m_loading)
        m_retint.request();
}

void UsersPage::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Only the first show reads the list; later shows keep what is on screen.
    if (m_started)
        return;
    m_started = true;
    launch(load());
}

QCoro::Task<> UsersPage::load()
{
    // The list of accounts is itself for administrators only.
    if (!session().isAdmin())
        co_return;
    // Taken before the first co_await, because this may dangle once the read resumes.
    QPointer<UsersPage> self(this);
    QList<User> users;
    try {
        QCoro::Task<QList<User>> reading = repo().all();
        users = co_await std::move(reading);
    } catch (...) {
        // The page keeps what it showed; before a first reading, it says what it could not read
        // where the list would be, with a button to read again.
        if (self) {
            const std::exception_ptr e = std::current_exception();
            // The notice is filed under the key "users", and its retry lambda holds the QPointer
            // so a press after the page is gone does nothing.
            self->m_failure->tell(QStringLiteral("users"), listNotReadText(), e, [self] {
                if (self)
                    self->launch(self->load());
            });
        }
        co_return;
    }
    if (!self)
        co_return;
    // Clears the notice filed under the same key in the catch above.
    self->m_failure->succeeded(QStringLiteral("users"));
    self->m_users = std::move(users);
    // This is the only place m_loading becomes false, so a failed first reading keeps the loading
    // layout (without the ring) behind the failure panel.
    self->m_loading = false;
    self->rebuild();
    // Emitted after rebuild(), so listeners already find the new rows.
    Q_EMIT self->loaded();
}

void UsersPage::rebuild()
{
    // The old body is taken out of the layout and handed to retireLater instead of being deleted
    // here, because rebuild can run from within signals of widgets inside it.
    if (m_body) {
        m_column->removeWidget(m_body);
        retireLater(m_body);
        m_body = nullptr;
    }
    QWidget *content = widget();
    // The right is checked before m_loading, so a non-administrator sees the lock even before any
    // reading.
    if (!session().isAdmin()) {
        m_body = new EmptyState(QStringLiteral("lock"), adminOnlyText(), nullptr, content);
    } else if (m_loading) {
        m_body = new QWidget(content);
        auto *box = new QHBoxLayout(m_body);
        box->addStretch(1);
        // While the panel tells that the list could not be read, no ring spins on.
        if (!m_failure->failing())
            box->addWidget(new ProgressRing(36, std::nullopt, m_body));
        box->addStretch(1);
    } else {
        auto *card = new AppCard(nullptr, 18, content);
        card->setObjectName(QStringLiteral("usersCard"));
        card->body()->setSpacing(0);
        for (int i = 0; i < m_users.size(); ++i) {
            // A divider goes between rows but not before the first; an empty list gives an empty
            // card.
            if (i > 0) {
                auto *line = new QFrame(card);
                line->setProperty("divider", true);
                line->setFixedHeight(1);
                card->body()->addWidget(line);
            }
            card->body()->addWidget(buildRow(m_users[i], card));
        }
        m_body = card;
    }
    // After the header and the panel of a failed reading.
    m_column->insertWidget(2, m_body);
}

QWidget *UsersPage::buildRow(const User &user, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("userRow"));
    // rowFor() and ScrollKeeper::keepingRow find the row again by this property after a rebuild
    // replaces the widgets.
    row->setProperty("userId", user.id);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 10, 0, 10);
    h->setSpacing(12);
    h->addWidget(new Avatar(user.fullName, row), 0, Qt::AlignVCenter);

    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    // Long names are cut with "…" (whole in the tooltip), so the row's buttons stay on the page.
    auto *full = new ElidedLabel(userText(user.fullName), row);
    full->setObjectName(QStringLiteral("fullName"));
    setTextStyle(full, TextStyle::titleMedium);
    // "@name" reads left to right inside the right-to-left row.
    auto *handle = new ElidedLabel(ltrSpan(QStringLiteral("@") + user.username), row);
    handle->setObjectName(QStringLiteral("username"));
    alignToStart(handle);
    setTextStyle(handle, TextStyle::bodySmall);
    names->addWidget(full);
    names->addWidget(handle);
    h->addLayout(names, 0);

    // Administrators get a primary-coloured role badge, and every other role gets the info colour.
    auto *role = new StatusBadge(roleLabel(user.role), user.isAdmin() ? colors::primary : colors::info, {}, row);
    role->setObjectName(QStringLiteral("roleBadge"));
    h->addWidget(role, 0, Qt::AlignVCenter);
    if (!user.isActive) {
        auto *off = new StatusBadge(QStringLiteral("غیرفعال"), colors::error, {}, row);
        off->setObjectName(QStringLiteral("inactiveBadge"));
        h->addWidget(off, 0, Qt::AlignVCenter);
    }

    // The stretch pushes the password and activation buttons to the far end of the row.
    h->addStretch(1);

    auto *password = new QToolButton(row);
    password->setObjectName(QStringLiteral("passwordButton"));
    // The icon is tinted for the current theme, which is why a palette change rebuilds the rows
    // through m_retint.
    password->setIcon(tintedIcon(QStringLiteral("lock_reset"), AppTheme::current().icon()));
    password->setIconSize(QSize(22, 22));
    password->setToolTip(QStringLiteral("تغییر رمز عبور"));
    password->setAccessibleName(QStringLiteral("تغییر رمز عبور"));
    password->setAutoRaise(true);
    // The row acted on stays where it is on the screen while the list is read again around it.
    connect(password, &QToolButton::clicked, this, [this, user] {
        launch(ScrollKeeper::keepingRow(this, QStringLiteral("userRow"), "userId", user.id,
                                        [this, user] { return changePassword(user); }));
    });
    h->addWidget(password, 0, Qt::AlignVCenter);

    // Text, icon and colour follow the snapshot's isActive, which is also what toggleActive() uses
    // to choose the direction.
    QPushButton *active = user.isActive
                              ? coloredOutlined(QStringLiteral("غیرفعال‌سازی"), QStringLiteral("person_off"), colors::error, row)
                              : coloredOutlined(QStringLiteral("فعال‌سازی"), QStringLiteral("person"), colors::success, row);
    active->setObjectName(QStringLiteral("activeButton"));
    connect(active, &QPushButton::clicked, this, [this, user] {
        launch(ScrollKeeper::keepingRow(this, QStringLiteral("userRow"), "userId", user.id,
                                        [this, user] { return toggleActive(user); }));
    });
    h->addWidget(active, 0, Qt::AlignVCenter);
    return row;
}

QWidget *UsersPage::rowFor(qint64 userId) const
{
    // While the body is the lock notice or the loading widget, no row matches and the result is
    // null.
    if (!m_body)
        return nullptr;
    for (QWidget *row : m_body->findChildren<QWidget *>(QStringLiteral("userRow"))) {
        if (row->property("userId").toLongLong() == userId)
            return row;
    }
    return nullptr;
}

QCoro::Task<> UsersPage::add()
{
    // m_adding keeps a second press from opening a second dialog while one is open.
    if (!allowed() || m_adding)
        co_return;
    m_adding = true;
    QPointer<UsersPage> self(this);
    // The dialog is parented to the page. The QPointer goes null if the dialog is destroyed with
    // the page during the wait.
    QPointer<NewUserDialog> dialog = new NewUserDialog(this);
    // Each submitted() starts a create(); the dialog itself holds its fields while saving, as its
    // class describes.
    connect(dialog, &NewUserDialog::submitted, this, [this, dialog] {
        if (dialog)
            launch(create(dialog));
    });
    QCoro::Task<int> closing = openAndWait(dialog);
    // The result code is not needed here; create() has already accepted the dialog on success.
    co_await std::move(closing);
    if (dialog)
        dialog->deleteLater();
    if (self)
        self->m_adding = false;
}

QCoro::Task<> UsersPage::create(NewUserDialog *dialogPtr)
{
    QPointer<UsersPage> self(this);
    QPointer<NewUserDialog> dialog(dialogPtr);
    // Checked again here, where the account is made, not only by hiding the page.
    if (!session().isAdmin()) {
        // No co_await has run yet, so the dialog is still there; releasing its saving state lets
        // the user cancel.
        dialog->setSaving(false);
        SnackBar::show(this, adminOnlyText(), colors::warning);
        co_return;
    }
    // The input is copied before the await, since the dialog may be destroyed while the repository
    // works.
    const NewUserInput in = dialog->input();
    std::optional<QString> failure;
    std::exception_ptr error;
    try {
        QCoro::Task<qint64> creating = repo().create(in.fullName, in.password, in.role, in.username);
        co_await std::move(creating);
    } catch (const sqlite::SqliteError &e) {
        // Only a UNIQUE constraint violation becomes the duplicate-name notice. Other SQLite
        // errors and every other exception are kept for showFailure.
        if (e.extendedCode() == SQLITE_CONSTRAINT_UNIQUE)
            failure = duplicateText();
        else
            error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    if (failure || error) {
        // The dialog stays open with what was typed; the message floats at the foot of the
        // window behind it, where it hides none of the dialog's buttons. A name already taken
        // is a notice about the input; any other failure is one of the program.
        if (dialog)
            dialog->setSaving(false);
        if (self && failure)
            SnackBar::show(self, *failure);
        else if (self)
            showFailure(self, QStringLiteral("کاربر ایجاد نشد"), error);
        co_return;
    }
    // Accepting closes the dialog, which lets add() resume, delete the dialog and clear m_adding.
    if (dialog)
        dialog->accept();
    if (!self)
        co_return;
    // The new account appears only after this reading; load() reports its own failure.
    QCoro::Task<> reloading = self->load();
    co_await std::move(reloading);
}

QCoro::Task<> UsersPage::changePassword(User user)
{
    // m_changingPassword allows one password dialog at a time.
    if (!allowed() || m_changingPassword)
        co_return;
    m_changingPassword = true;
    QPointer<UsersPage> self(this);
    // Checked again where the password is written: without the right the press stores nothing.
    const auto write = [self, id = user.id](QString password) -> QCoro::Task<> {
        if (self && self->allowed())
            return self->repo().changePassword(id, password);
        return []() -> QCoro::Task<> { co_return; }();
    };
    QPointer<NewPasswordDialog> dialog =
        new NewPasswordDialog(user.fullName, this, write,
                              QStringLiteral("رمز عبور «") + user.username + QStringLiteral("» تغییر نکرد"));
    QCoro::Task<int> closing = openAndWait(dialog);
    const int outcome = co_await std::move(closing);
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return;
    // Cleared whatever the outcome, so the next press can open a dialog again.
    self->m_changingPassword = false;
    if (outcome != QDialog::Accepted || !self->allowed())
        co_return;
    SnackBar::show(self, QStringLiteral("رمز عبور «") + user.username + QStringLiteral("» تغییر کرد"), colors::success);
}

QCoro::Task<> UsersPage::toggleActive(User user)
{
    if (!allowed() || m_toggling)
        co_return;
    m_toggling = true;
    QPointer<UsersPage> self(this);
    // Its destructor clears m_toggling on every co_return below and if the coroutine ends by an
    // exception, because the coroutine frame is destroyed in each case.
    struct Reset {
        QPointer<UsersPage> page;
        ~Reset()
        {
            if (page)
                page->m_toggling = false;
        }
    } reset{self};

    // The snapshot's state picks the direction: an active account is deactivated, an inactive one
    // reactivated.
    const bool deactivate = user.isActive;
    const QString notDone = QStringLiteral("حساب «") + user.fullName +
                            (deactivate ? QStringLiteral("» غیرفعال نشد") : QStringLiteral("» فعال نشد"));
    if (deactivate) {
        const std::optional<User> &me = session().user();
        // The signed-in account can never be deactivated from here.
        if (me && me->id == user.id) {
            SnackBar::show(this, QStringLiteral("نمی‌توانید حساب کاربری خودتان را غیرفعال کنید"), colors::warning);
            co_return;
        }
        // The count is taken before asking. Because the account being deactivated is active, a
        // count of 1 means it is the last active administrator and the change is refused, while a
        // count of 2 lets the question appear.
        if (user.isAdmin()) {
            int admins = 0;
            try {
                QCoro::Task<int> counting = repo().activeAdminCount();
                admins = co_await std::move(counting);
            } catch (...) {
                // If the count cannot be read, notDone is shown and the question is never asked.
                if (self)
                    showFailure(self, notDone);
                co_return;
            }
            if (!self)
                co_return;
            if (admins <= 1) {
                SnackBar::show(self, LastActiveAdminError::text(), colors::warning);
                co_return;
            }
        }
    }

    // self is known to be valid here: either no await has run, or it was checked after the count.
    QPointer<ActivationDialog> dialog = new ActivationDialog(deactivate, user.fullName, self);
    QCoro::Task<int> closing = openAndWait(dialog);
    const int outcome = co_await std::move(closing);
    if (dialog)
        dialog->deleteLater();
    if (!self || outcome != QDialog::Accepted)
        co_return;
    // Checked again where the change is written.
    if (!self->allowed())
        co_return;
    bool refused = false;
    try {
        // !deactivate is the state to write: false to deactivate, true to reactivate.
        QCoro::Task<> writing = self->repo().setActive(user.id, !deactivate);
        co_await std::move(writing);
    } catch (const LastActiveAdminError &) {
        // The administrators were counted again where the change is written, and another copy of
        // the program had deactivated the other one in the meantime: the list is read again to show it.
        refused = true;
    } catch (...) {
        if (self)
            showFailure(self, notDone);
        co_return;
    }
    if (!self)
        co_return;
    // Told before the list is read again, so that a failed reading is what stays on screen.
    if (refused)
        SnackBar::show(self, LastActiveAdminError::text(), colors::warning);
    else if (deactivate)
        SnackBar::show(self, QStringLiteral("حساب «") + user.fullName + QStringLiteral("» غیرفعال شد"), colors::info);
    else
        SnackBar::show(self, QStringLiteral("حساب «") + user.fullName + QStringLiteral("» فعال شد"), colors::success);
    // The reading shows the new state, or, after a refusal, the other administrator's change.
    QCoro::Task<> reloading = self->load();
    co_await std::move(reloading);
}

} // namespace qc
