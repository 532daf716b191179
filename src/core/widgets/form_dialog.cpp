#include "core/widgets/form_dialog.h"

#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qc {

FormDialog::FormDialog(const QString &title, int width, const QString &actionText, QWidget *parent,
                       Action action)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setLayoutDirection(Qt::RightToLeft);
    setFixedWidth(width);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    setTextStyle(heading, TextStyle::titleLarge);

    m_body = new QVBoxLayout;
    m_body->setSpacing(12);

    m_cancel = new QPushButton(QStringLiteral("انصراف"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_action = new QPushButton(actionText, this);
    m_action->setObjectName(QStringLiteral("actionButton"));
    if (action == Action::danger)
        m_action->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }"
                                               "QPushButton:hover { background: %2; }")
                                    .arg(colors::error.name(), colors::error.darker(112).name()));
    // Enter is handled by the fields themselves; no button takes it as well.
    m_cancel->setAutoDefault(false);
    m_action->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addLayout(m_body);
    layout->addSpacing(12);
    layout->addLayout(buttons);
}

} // namespace qc
