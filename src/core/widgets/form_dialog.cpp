#include "core/widgets/form_dialog.h"

#include "core/theme/app_theme.h"
#include "core/database/row_gone.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icons.h"
#include "core/widgets/sheet.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/widget_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qc {

namespace {
constexpr int kPadX = 24, kPadTop = 20, kPadBottom = 20;
} // namespace

FormDialog::FormDialog(const QString &title, int width, const QString &actionText, QWidget *parent,
                       Action action)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setLayoutDirection(Qt::RightToLeft);
    setFixedWidth(width);
    presentAsSheet(this);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_titleIcon = new QLabel(this);
    m_titleIcon->hide();
    titleRow->addWidget(m_titleIcon, 0, Qt::AlignTop);
    // A name inside the title (a material, a user, a lot) may be long: one line cut with "…",
    // the whole title in its tooltip, and the close button stays in the sheet.
    auto *titleText = new ElidedLabel(title, this);
    m_title = titleText;
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    setTextStyle(m_title, TextStyle::titleLarge);
    titleRow->addWidget(m_title, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setToolTip(QStringLiteral("بستن"));
    keepIconTinted(m_close, QStringLiteral("close"), themeColor(&AppTheme::icon));
    m_close->setIconSize(QSize(20, 20));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(m_close, 0, Qt::AlignTop);

    m_scroll = new SheetBody(this);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("scrollContent"));
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    m_scroll->setWidget(content);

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

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    m_buttons->addStretch(1);
    m_buttons->addWidget(m_cancel);
    m_buttons->addWidget(m_action);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadX, kPadTop, kPadX, kPadBottom);
    layout->setSpacing(8);
    layout->addLayout(titleRow);
    layout->addSpacing(8);
    layout->addWidget(m_scroll, 1);
    layout->addSpacing(12);
    layout->addLayout(m_buttons);
}

void FormDialog::setTitleIcon(const QString &icon, const QColor &color)
{
    m_titleIcon->setPixmap(iconPixmap(icon, color, 26, devicePixelRatioF()));
    m_titleIcon->setVisible(!icon.isEmpty());
}

void FormDialog::reject()
{
    if (m_saving) {
        tellStoreBusy(this);
        return;
    }
    QDialog::reject();
}

QCoro::Task<> FormDialog::submitWrite(std::function<bool()> check, std::function<QCoro::Task<>()> save,
                                      QString notDone)
{
    if (m_saving) {
        tellStoreBusy(this);
        co_return;
    }
    // A press that reaches a form already closed by the write before it stores nothing again.
    if (!isVisible())
        co_return;
    if (!check())
        co_return;
    m_saving = true;
    // Every button of the row waits for the write, a third one as well.
    QList<QPointer<QPushButton>> waiting;
    for (int i = 0; i < m_buttons->count(); ++i) {
        auto *button = qobject_cast<QPushButton *>(m_buttons->itemAt(i)->widget());
        if (button && button->isEnabled()) {
            button->setEnabled(false);
            waiting << button;
        }
    }
    QPointer<FormDialog> self(this);
    std::exception_ptr failure;
    {
        // What the form shows when the write ends is what was written.
        FieldHold held(this);
        try {
            QCoro::Task<> writing = save();
            co_await std::move(writing);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    m_saving = false;
    for (const QPointer<QPushButton> &button : waiting)
        if (button)
            button->setEnabled(true);
    if (failure) {
        // At the foot of the window behind the form, where it hides none of its buttons; over
        // the form itself when the form is so tall (a low window) that it would hide it there.
        QWidget *behind = parentWidget() ? parentWidget() : this;
        if (isRowGone(failure) && behind != this) {
            // The row the form writes to was deleted elsewhere: another try could only fail
            // again. The form closes unanswered, and the screen behind it, told, reads itself
            // again without the gone item.
            done(QDialog::Rejected);
            showFailure(behind, notDone, failure);
            co_return;
        }
        showFailure(behind, notDone, failure);
        SnackBar *told = SnackBar::current(behind);
        if (told && told->window() != window() &&
            QRect(told->mapToGlobal(QPoint(0, 0)), told->size()).intersects(frameGeometry())) {
            told->hide();
            told->deleteLater();
            showFailure(this, notDone, failure);
        }
        co_return;
    }
    if (isVisible())
        done(QDialog::Accepted);
}

} // namespace qc
