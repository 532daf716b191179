/*
 * Builds a read-only date field: a label above a line edit that shows the value through
 * JalaliUtils::formatDate. A left click, Return, Enter or Space on the edit, or its trailing icon,
 * opens a dialog holding a JalaliCalendarView. The calendar is bounded by firstDate and lastDate
 * and opens on initialDateFor of the current value. When the dialog is accepted, the picked day's
 * local midnight goes out through the changed signal and then the callback. The field does not
 * store the picked value itself; only setValue changes m_value and the shown text.
 */
#include "core/widgets/date_picker_field.h"

#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/icons.h"
#include "core/widgets/jalali_calendar_view.h"
#include "core/widgets/widget_pieces.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qc {

DatePickerField::DatePickerField(const QString &label, qint64 valueMs, OnChanged onChanged, QWidget *parent)
    : QWidget(parent), m_value(valueMs), m_onChanged(std::move(onChanged))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    setTextStyle(m_label, TextStyle::labelMedium);
    col->addWidget(m_label);
    m_edit = new QLineEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setLayoutDirection(Qt::LeftToRight);
    m_edit->setAlignment(Qt::AlignLeft);
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setAccessibleName(label);
    m_edit->setFocusPolicy(Qt::StrongFocus);
    // The filter turns clicks and keys on the read-only edit into openPicker (see eventFilter).
    m_edit->installEventFilter(this);
    // The calendar icon sits at the start of the right-to-left form, the date reads left to right.
    m_iconAction = m_edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    keepIconTinted(m_iconAction, m_edit, QStringLiteral("calendar_today"), themeColor(&AppTheme::muted));
    connect(m_iconAction, &QAction::triggered, this, [this] { openPicker(); });
    col->addWidget(m_edit);
    // Fills the edit's text from the value; m_value already holds it from the initializer.
    setValue(valueMs);
}

void DatePickerField::setValue(qint64 ms)
{
    m_value = ms;
    m_edit->setText(JalaliUtils::formatDate(ms));
}

QString DatePickerField::shownText() const { return m_edit->text(); }
QString DatePickerField::label() const { return m_label->text(); }

QDate DatePickerField::initialDateFor(qint64 ms)
{
    // fromMSecsSinceEpoch works in local time, so this is the value's local calendar day. An
    // invalid day, or one before 2015-01-01, opens on 2015-01-01; one after 2100-01-01 opens on
    // 2100-01-01.
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms).date();
    if (!day.isValid() || day < firstDate())
        return firstDate();
    if (day > lastDate())
        return lastDate();
    return day;
}

QDialog *DatePickerField::openPicker()
{
    auto *dialog = new FormDialog(m_label->text(), 420, QStringLiteral("تأیید"), this);
    // The dialog deletes itself after it closes, so the pointer returned to tests is good only
    // until then. finished is emitted before that deletion, so the lambda below can still read the
    // calendar.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("datePicker"));
    // A month of the program's own calendar, so that each day stands where a Jalali calendar on
    // the wall has it (the toolkit's Jalali calendar strays from it in some years before 2100).
    auto *calendar = new JalaliCalendarView(firstDate(), lastDate(), initialDateFor(m_value), dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    dialog->body()->addWidget(calendar);
    connect(dialog->actionButton(), &QPushButton::clicked, dialog, &QDialog::accept);
    // Either the action button or an activated day accepts the dialog; any other close counts as
    // rejected and changes nothing.
    connect(calendar, &JalaliCalendarView::activated, dialog, &QDialog::accept);

    // Emitting changed may delete the field, so the guard is checked again before the callback
    // runs.
    QPointer<DatePickerField> self(this);
    connect(dialog, &QDialog::finished, this, [self, calendar](int result) {
        if (!self || result != QDialog::Accepted)
            return;
        // startOfDay gives the local midnight of the chosen day, the same day that initialDateFor
        // reads back from such a value.
        const qint64 ms = calendar->selectedDate().startOfDay().toMSecsSinceEpoch();
        Q_EMIT self->changed(ms);
        if (self && self->m_onChanged)
            self->m_onChanged(ms);
    });
    // open() returns at once; the result arrives only through the finished connection above.
    dialog->open();
    // Focus is set after open() so that the next keys go to the calendar's grid.
    calendar->grid()->setFocus(Qt::OtherFocusReason);
    return dialog;
}

bool DatePickerField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            openPicker();
            // Returning true consumes the event, so the edit does not also handle the release or
            // the key.
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                openPicker();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qc
