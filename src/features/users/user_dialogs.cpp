
/*
 * Dialogs for user accounts. NewUserDialog gathers full name, username, password and role, and
 * emits submitted once its checks pass; the storing is left to whoever listens, and its fields are
 * held while saving. NewPasswordDialog checks a new password against its repeat, then runs the
 * save function it was given through submitWrite with the given failure text. ActivationDialog
 * asks the user to confirm switching an account off or on. passwordLongEnough is the length rule
 * that both password checks share.
 */
#include "features/users/user_dialogs.h"

#include "core/widgets/combo_box.h"
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/field_block.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/field_reveal.h"
#include "core/widgets/icons.h"
#include "core/widgets/wrapping_label.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qc {

bool passwordLongEnough(const QString &password)
{
    // Characters, not UTF-16 units: a letter outside the basic plane counts once.
    return password.toUcs4().size() >= kMinPasswordLength;
}

namespace {
QString tooShortText()
{
    // The message shown whenever passwordLongEnough refuses a password.
    return QStringLiteral("حداقل ۴ کاراکتر");
}
} // namespace

NewUserDialog::NewUserDialog(QWidget *parent)
    : FormDialog(QStringLiteral("کاربر جدید"), 380, QStringLiteral("ذخیره"), parent)
{
    setObjectName(QStringLiteral("NewUserDialog"));
    m_fullName = new FieldBlock(QStringLiteral("نام کامل *"), FieldBlock::Direction::page, FieldBlock::Echo::plain, this);
    m_username = new FieldBlock(QStringLiteral("نام کاربری *"), FieldBlock::Direction::leftToRight,
                                FieldBlock::Echo::plain, this);
    m_password = new FieldBlock(QStringLiteral("رمز عبور *"), FieldBlock::Direction::leftToRight,
                                FieldBlock::Echo::hidden, this);

    auto *roleLabel = new QLabel(QStringLiteral("نقش"), this);
    roleLabel->setObjectName(QStringLiteral("fieldLabel"));
    setTextStyle(roleLabel, TextStyle::labelMedium);
    m_role = new ComboBox(this);
    // The item data holds the role key returned by input(); the visible text is only a label.
    // Index 0 is the default.
    m_role->addItem(QStringLiteral("اپراتور"), QStringLiteral("operator"));
    m_role->addItem(QStringLiteral("سوپروایزر"), QStringLiteral("supervisor"));
    m_role->addItem(QStringLiteral("مدیر"), QStringLiteral("admin"));
    m_role->setCurrentIndex(0);
    roleLabel->setBuddy(m_role);

    body()->addWidget(m_fullName);
    body()->addWidget(m_username);
    body()->addWidget(m_password);
    auto *roleBox = new QVBoxLayout;
    roleBox->setSpacing(4);
    roleBox->addWidget(roleLabel);
    roleBox->addWidget(m_role);
    body()->addLayout(roleBox);

    // The action button and Enter in the password field both go through submit, so both get the
    // busy and visibility checks.
    connect(actionButton(), &QPushButton::clicked, this, &NewUserDialog::submit);
    // Enter moves on to the next field; in the last one it saves.
    connect(m_fullName->field(), &QLineEdit::returnPressed, this, [this] { m_username->field()->setFocus(); });
    connect(m_username->field(), &QLineEdit::returnPressed, this, [this] { m_password->field()->setFocus(); });
    connect(m_password->field(), &QLineEdit::returnPressed, this, &NewUserDialog::submit);
    m_fullName->field()->setFocus(Qt::OtherFocusReason);
}

NewUserInput NewUserDialog::input() const
{
    // Texts are returned as typed; trimming is used only inside check() to test for emptiness. The
    // role comes from the item data.
    return {m_fullName->text(), m_username->text(), m_password->text(), m_role->currentData().toString()};
}

NewUserDialog::~NewUserDialog() = default;

void NewUserDialog::reject()
{
    // Cancel or Escape while an account is being stored gets a busy notice, so the dialog and its
    // held fields stay until saving ends.
    if (m_saving) {
        tellStoreBusy(this);
        return;
    }
    FormDialog::reject();
}

void NewUserDialog::setSaving(bool saving)
{
    m_saving = saving;
    // The hold covers the whole dialog, not a single field.
    actionButton()->setEnabled(!saving);
    // The account made is the one the fields show.
    if (!saving)
        m_hold.reset();
    else if (!m_hold)
        m_hold = std::make_unique<FieldHold>(this);
}

bool NewUserDialog::check()
{
    const QString required = QStringLiteral("الزامی");
    // Every field is checked and each gets its message set or cleared, so all problems appear at
    // once and fixed ones lose their old message.
    m_fullName->setError(m_fullName->text().trimmed().isEmpty() ? required : QString());
    m_username->setError(m_username->text().trimmed().isEmpty() ? required : QString());
    m_password->setError(passwordLongEnough(m_password->text()) ? QString() : tooShortText());
    return m_fullName->error().isEmpty() && m_username->error().isEmpty() && m_password->error().isEmpty();
}

void NewUserDialog::submit()
{
    // A press while the account is being stored must not store it a second time.
    if (m_saving) {
        tellStoreBusy(this);
        return;
    }
    // Returns silently when the dialog is hidden, for example when an Enter arrives after it has
    // closed.
    if (!isVisible())
        return;
    if (!check()) {
        revealRefusedField(firstFieldWithMessage(this));
        return;
    }
    // Nothing in this function clears the saving flag; it stays set after submitted is emitted.
    setSaving(true);
    Q_EMIT submitted();
}

NewPasswordDialog::NewPasswordDialog(const QString &fullName, QWidget *parent,
                                     std::function<QCoro::Task<>(QString)> save, QString notDone)
    : FormDialog(rtlLine(QStringLiteral("تغییر رمز عبور — ") + nameSpan(fullName)), 380, QStringLiteral("ذخیره"), parent),
      m_save(std::move(save)), m_notDone(std::move(notDone))
{
    setObjectName(QStringLiteral("NewPasswordDialog"));
    m_first = new FieldBlock(QStringLiteral("رمز عبور جدید *"), FieldBlock::Direction::leftToRight,
                             FieldBlock::Echo::hidden, this);
    m_repeat = new FieldBlock(QStringLiteral("تکرار رمز عبور جدید *"), FieldBlock::Direction::leftToRight,
                              FieldBlock::Echo::hidden, this);
    body()->addWidget(m_first);
    body()->addWidget(m_repeat);
    connect(actionButton(), &QPushButton::clicked, this, &NewPasswordDialog::submit);
    connect(m_first->field(), &QLineEdit::returnPressed, this, [this] { m_repeat->field()->setFocus(); });
    connect(m_repeat->field(), &QLineEdit::returnPressed, this, &NewPasswordDialog::submit);
    m_first->field()->setFocus(Qt::OtherFocusReason);
}

QString NewPasswordDialog::password() const
{
    // Only the first field is returned; check() has already required the repeat to match it.
    return m_first->text();
}

void NewPasswordDialog::submit()
{
    // submitWrite receives the check, the write and the failure text. Without a save function the
    // write is a task that finishes at once, so a submit that passes the check simply succeeds.
    submitWrite([this] { return check(); },
                [this]() -> QCoro::Task<> {
                    if (m_save)
                        return m_save(password());
                    return []() -> QCoro::Task<> { co_return; }();
                },
                m_notDone);
}

bool NewPasswordDialog::check()
{
    m_first->setError(passwordLongEnough(m_first->text()) ? QString() : tooShortText());
    // The repeat must equal the first field exactly, with no trimming. Both messages are set
    // before the decision, so either or both can show.
    m_repeat->setError(m_repeat->text() == m_first->text() ? QString()
                                                            : QStringLiteral("تکرار رمز با رمز جدید یکسان نیست"));
    if (!m_first->error().isEmpty() || !m_repeat->error().isEmpty()) {
        revealRefusedField(firstFieldWithMessage(this));
        return false;
    }
    return true;
}

ActivationDialog::ActivationDialog(bool deactivate, const QString &fullName, QWidget *parent)
    : FormDialog(deactivate ? QStringLiteral("غیرفعال‌سازی کاربر") : QStringLiteral("فعال‌سازی کاربر"), 420,
                 deactivate ? QStringLiteral("غیرفعال‌سازی") : QStringLiteral("فعال‌سازی"), parent,
                 deactivate ? Action::danger : Action::filled)
{
    setObjectName(QStringLiteral("ActivationDialog"));
    const QString text =
        deactivate
            ? QStringLiteral("حساب «") + fullName +
                  QStringLiteral("» غیرفعال شود؟ این کاربر دیگر نمی‌تواند وارد برنامه شود و در فهرست «ثبت‌کننده» "
                                 "نمی‌آید. سوابق و نتایجی که ثبت کرده حفظ می‌شوند و هر وقت بخواهید می‌توانید "
                                 "دوباره فعالش کنید.")
            : QStringLiteral("حساب «") + fullName +
                  QStringLiteral("» دوباره فعال شود؟ این کاربر می‌تواند با همان نام کاربری و رمز قبلی وارد شود.");
    m_message = new WrappingLabel(messageText(text), this);
    m_message->setTextFormat(Qt::PlainText);
    body()->addWidget(m_message);
    actionButton()->setIcon(tintedIcon(deactivate ? QStringLiteral("person_off") : QStringLiteral("person"), Qt::white));
    // The action button accepts directly; this dialog stores nothing, and the caller acts on the
    // accepted result.
    connect(actionButton(), &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace qc
