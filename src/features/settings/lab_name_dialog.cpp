/*
 * LabNameDialog is a FormDialog with one name field, filled in unless the current name is the
 * default word. showLabNameDialog reads the current name, opens the dialog over the caller and
 * gives openForm both the check and the store step. openForm's result code decides the return
 * value: accepted gives the name captured when the write started, and anything else gives none.
 * QPointers guard each step after an await, because the caller or the dialog may be destroyed
 * while the coroutine is suspended.
 */
#include "features/settings/lab_name_dialog.h"

#include "core/widgets/failure_notice.h"
#include "core/registry/app_registry.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/field_block.h"
#include "core/widgets/field_reveal.h"
#include "features/settings/lab_name.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace qc {

LabNameDialog::LabNameDialog(const QString &current, QWidget *parent)
    : FormDialog(QStringLiteral("نام آزمایشگاه در گزارش‌ها"), 420, QStringLiteral("ذخیره"), parent)
{
    setObjectName(QStringLiteral("LabNameDialog"));
    m_block = new FieldBlock(QStringLiteral("نام آزمایشگاه *"), FieldBlock::Direction::page,
                             FieldBlock::Echo::plain, this);
    m_block->setHint(QStringLiteral("مثلاً: آزمایشگاه تشخیص طبی ..."));
    m_block->setHelp(QStringLiteral("در سربرگ همه‌ی گزارش‌های چاپی (PDF) نوشته می‌شود."));
    m_field = m_block->field();
    m_field->setObjectName(QStringLiteral("labNameField"));
    // The default word means no name was entered, so the field starts empty and check() refuses it
    // until a real name is typed.
    m_field->setText(isDefaultLabName(current) ? QString() : current);
    body()->addWidget(m_block);

    // Enter in the field clicks the save button, so it takes exactly the same path as a click.
    connect(m_field, &QLineEdit::returnPressed, saveButton(), &QPushButton::click);
    m_field->setFocus(Qt::OtherFocusReason);
}

QString LabNameDialog::name() const
{
    return m_field->text().trimmed();
}

bool LabNameDialog::check()
{
    // Only blank text is refused; the error is set on the block and the field is brought into
    // view.
    if (name().isEmpty()) {
        m_block->setError(QStringLiteral("نام آزمایشگاه را وارد کنید"));
        revealRefusedField(m_block);
        return false;
    }
    // Clears any message left over from an earlier refused attempt.
    m_block->setError({});
    return true;
}

QCoro::Task<std::optional<QString>> showLabNameDialog(QWidget *caller)
{
    // Tracks the caller across the awaits and becomes null if the caller is destroyed.
    QPointer<QWidget> screen(caller);
    AppDatabase &db = AppRegistry::current().database();
    QString current;
    try {
        QCoro::Task<QString> loading = loadLabName(db);
        current = co_await std::move(loading);
    } catch (...) {
        // A failed read is reported and none is returned; the dialog is never opened.
        showFailure(screen, labNameNotReadText());
        co_return std::nullopt;
    }
    if (!screen)
        co_return std::nullopt;

    QPointer<LabNameDialog> dialog = new LabNameDialog(current, screen);
    // The name as the write took it; the write goes on even if the screen goes away.
    auto chosen = std::make_shared<QString>();
    dialog->field()->setFocus(Qt::OtherFocusReason);
    // The store step records the trimmed name into `chosen` before starting saveLabName, so the
    // returned value is the text that was written, not whatever the field shows later.
    QCoro::Task<int> closing = openForm(
        dialog, [d = dialog.data()] { return d->check(); },
        [d = dialog.data(), chosen, store = &db] {
            *chosen = d->name();
            return saveLabName(*store, *chosen);
        },
        labNameNotSavedText());
    const int code = co_await std::move(closing);
    // The dialog may already have gone with its parent; deleteLater is queued only if it still
    // exists.
    if (dialog)
        dialog->deleteLater();
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace qc
