#include "features/settings/lab_name_dialog.h"

#include "app/app_registry.h"
#include "features/settings/dialog_wait.h"
#include "features/settings/lab_name.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace qc {

LabNameDialog::LabNameDialog(const QString &current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LabNameDialog"));
    setWindowTitle(QStringLiteral("نام آزمایشگاه در گزارش‌ها"));
    setWindowModality(Qt::WindowModal);
    setLayoutDirection(Qt::RightToLeft);
    setFixedWidth(420);

    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto *label = new QLabel(QStringLiteral("نام آزمایشگاه *"), this);
    label->setObjectName(QStringLiteral("fieldLabel"));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("labNameField"));
    m_field->setPlaceholderText(QStringLiteral("مثلاً: آزمایشگاه تشخیص طبی ..."));
    m_field->setText(isDefaultLabName(current) ? QString() : current);
    label->setBuddy(m_field);

    auto *help = new QLabel(QStringLiteral("در سربرگ همه‌ی گزارش‌های چاپی (PDF) نوشته می‌شود."), this);
    help->setObjectName(QStringLiteral("fieldHelp"));
    help->setWordWrap(true);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setStyleSheet(QStringLiteral("color: #EF4444;"));
    m_error->hide();

    m_cancel = new QPushButton(QStringLiteral("انصراف"), this);
    m_cancel->setObjectName(QStringLiteral("textButton"));
    m_save = new QPushButton(QStringLiteral("ذخیره"), this);
    m_save->setObjectName(QStringLiteral("filledButton"));
    // Enter in the field is handled by the field itself; no button takes it as well.
    m_cancel->setAutoDefault(false);
    m_save->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(m_error);
    layout->addWidget(help);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &LabNameDialog::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &LabNameDialog::submit);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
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
        m_error->setText(QStringLiteral("نام آزمایشگاه را وارد کنید"));
        m_error->show();
        return;
    }
    m_error->hide();
    m_closed = true;
    accept();
}

QCoro::Task<std::optional<QString>> showLabNameDialog(QWidget *caller)
{
    QPointer<QWidget> screen(caller);
    AppDatabase &db = AppRegistry::current().database();
    QCoro::Task<QString> loading = loadLabName(db);
    const QString current = co_await std::move(loading);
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
    QCoro::Task<> saving = saveLabName(db, name);
    co_await std::move(saving);
    co_return name;
}

} // namespace qc
