#include "features/settings/lab_name_dialog.h"

#include "core/widgets/failure_notice.h"
#include "core/registry/app_registry.h"
#include "core/widgets/dialog_wait.h"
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
    m_field->setText(isDefaultLabName(current) ? QString() : current);
    body()->addWidget(m_block);

    connect(saveButton(), &QPushButton::clicked, this, &LabNameDialog::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &LabNameDialog::submit);
    m_field->setFocus(Qt::OtherFocusReason);
}

QString LabNameDialog::name() const
{
    return m_field->text().trimmed();
}

void LabNameDialog::submit()
{
    if (m_closed)
        return; // a second press after the first one closed the dialog
    if (name().isEmpty()) {
        m_block->setError(QStringLiteral("نام آزمایشگاه را وارد کنید"));
        revealRefusedField(m_block);
        return;
    }
    m_block->setError({});
    m_closed = true;
    accept();
}

QCoro::Task<std::optional<QString>> showLabNameDialog(QWidget *caller)
{
    QPointer<QWidget> screen(caller);
    AppDatabase &db = AppRegistry::current().database();
    QString current;
    try {
        QCoro::Task<QString> loading = loadLabName(db);
        current = co_await std::move(loading);
    } catch (...) {
        showFailure(screen, labNameNotReadText());
        co_return std::nullopt;
    }
    if (!screen)
        co_return std::nullopt;

    QPointer<LabNameDialog> dialog = new LabNameDialog(current, screen);
    // Taken the moment the check passes: the name is saved even if the screen goes away.
    auto chosen = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [d = dialog.data(), chosen] { *chosen = d->name(); });
    dialog->field()->setFocus(Qt::OtherFocusReason);
    QCoro::Task<int> closing = openAndWait(dialog);
    co_await std::move(closing);
    if (dialog)
        dialog->deleteLater();
    if (!*chosen)
        co_return std::nullopt;
    const QString name = **chosen;
    try {
        QCoro::Task<> saving = saveLabName(db, name);
        co_await std::move(saving);
    } catch (...) {
        showFailure(screen, labNameNotSavedText());
        co_return std::nullopt;
    }
    co_return name;
}

} // namespace qc
