#include "features/settings/lab_name_row.h"

#include "core/widgets/failure_notice.h"
#include "core/widgets/elided_label.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/icons.h"
#include "core/widgets/read_failure_panel.h"
#include "features/settings/lab_name.h"
#include "features/settings/lab_name_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace qc {

QCoro::Task<> LabNameRow::loadName(QPointer<LabNameRow> row)
{
    try {
        QCoro::Task<QString> loading = loadLabName(AppRegistry::current().database());
        co_await std::move(loading);
    } catch (...) {
        // It stands on screens that read more when they open: said once for them all.
        showReadFailure(row, labNameNotReadText());
        if (row)
            row->setNotRead(true);
        co_return;
    }
    if (row)
        row->setNotRead(false);
}

void LabNameRow::setNotRead(bool notRead)
{
    m_notRead = notRead;
    refresh();
}

LabNameRow::LabNameRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LabNameRow"));
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    // A long laboratory name is cut with "…" (whole in the tooltip), so the button stays in view.
    m_text = new ElidedLabel(QString(), this);
    setTextStyle(m_text, TextStyle::bodySmall);
    m_button = new QPushButton(this);
    m_button->setProperty("variant", QStringLiteral("text"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    connect(&labNameNotifier(), &LabNameNotifier::changed, this, &LabNameRow::refresh);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (showsNotRead())
            loadName(QPointer<LabNameRow>(this));
        else
            editName();
    });
    refresh();
}

void LabNameRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    // Fresh from the database each time a report screen opens; not awaited.
    loadName(QPointer<LabNameRow>(this));
}

void LabNameRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

bool LabNameRow::showsNotRead() const
{
    return m_notRead && !labNameNotifier().value();
}

void LabNameRow::refresh()
{
    const std::optional<QString> name = labNameNotifier().value();
    const AppTheme &theme = AppTheme::current();
    if (showsNotRead()) {
        // A name that could not be read is not told as missing: the report would carry the
        // name the file holds.
        m_reminder = false;
        m_icon->setPixmap(iconPixmap(QStringLiteral("sync_problem"), colors::error, 20, devicePixelRatioF()));
        m_text->setText(labNameNotReadText());
        m_button->setText(ReadFailurePanel::buttonText());
        m_button->setIcon(tintedIcon(QStringLiteral("refresh"), theme.primary()));
        return;
    }
    m_reminder = isDefaultLabName(name);
    const QColor iconColor = m_reminder ? colors::warning : theme.icon();
    m_icon->setPixmap(iconPixmap(QStringLiteral("apartment"), iconColor, 20, devicePixelRatioF()));
    m_text->setText(m_reminder ? QStringLiteral("نام آزمایشگاه برای سربرگ گزارش هنوز وارد نشده است")
                               : QStringLiteral("سربرگ گزارش: ") + nameSpan(*name));
    m_button->setText(m_reminder ? QStringLiteral("وارد کردن نام") : QStringLiteral("تغییر نام"));
    m_button->setIcon(tintedIcon(QStringLiteral("edit"), theme.primary()));
}

void LabNameRow::editName()
{
    if (m_editing)
        return;
    m_editing = true;
    [](QPointer<LabNameRow> self) -> QCoro::Task<> {
        try {
            QCoro::Task<std::optional<QString>> asking = showLabNameDialog(self);
            co_await std::move(asking);
        } catch (...) {
            // The dialog tells its own failures; anything else still says so.
            showFailure(self, labNameNotSavedText());
        }
        if (self)
            self->m_editing = false;
    }(QPointer<LabNameRow>(this));
}

QLabel *LabNameRow::textLabel() const { return m_text; }

} // namespace qc
