#include "core/widgets/date_picker_field.h"

#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/icons.h"
#include "core/widgets/widget_pieces.h"

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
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
    m_edit->installEventFilter(this);
    // The calendar icon sits at the start of the right-to-left form, the date reads left to right.
    m_iconAction = m_edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    keepIconTinted(m_iconAction, m_edit, QStringLiteral("calendar_today"), themeColor(&AppTheme::muted));
    connect(m_iconAction, &QAction::triggered, this, [this] { openPicker(); });
    col->addWidget(m_edit);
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
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms).date();
    if (!day.isValid() || day < firstDate())
        return firstDate();
    if (day > lastDate())
        return lastDate();
    return day;
}

namespace {

// The toolkit's calendar in the program's look: Friday as the weekend of the Persian week, the
// program's own arrows, and room for every row of days.
void styleCalendar(QCalendarWidget *calendar)
{
    const AppTheme &theme = AppTheme::current();
    QTextCharFormat plain;
    plain.setForeground(theme.text());
    QTextCharFormat weekend;
    weekend.setForeground(colors::error);
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        calendar->setWeekdayTextFormat(Qt::DayOfWeek(day), day == Qt::Friday ? weekend : plain);
    QTextCharFormat header;
    header.setForeground(theme.muted());
    header.setFontWeight(QFont::DemiBold);
    calendar->setHeaderTextFormat(header);
    const bool rtl = calendar->layoutDirection() == Qt::RightToLeft;
    const QColor arrow = theme.text();
    if (auto *prev = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth"))) {
        prev->setIcon(tintedIcon(rtl ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"), arrow));
        prev->setIconSize(QSize(22, 22));
    }
    if (auto *next = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(tintedIcon(rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"), arrow));
        next->setIconSize(QSize(22, 22));
    }
    // Six rows of days, the week-day names and the navigation bar, each as high as a line of
    // the theme's text with its padding.
    const int row = calendar->fontMetrics().height() + 14;
    calendar->setMinimumSize(std::max(340, 7 * (calendar->fontMetrics().horizontalAdvance(QStringLiteral("۰۰")) + 26)),
                             8 * row + 24);
}

} // namespace

QDialog *DatePickerField::openPicker()
{
    auto *dialog = new FormDialog(m_label->text(), 500, QStringLiteral("تأیید"), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("datePicker"));
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setMinimumDate(firstDate());
    calendar->setMaximumDate(lastDate());
    calendar->setSelectedDate(initialDateFor(m_value));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    styleCalendar(calendar);
    dialog->body()->addWidget(calendar);
    connect(dialog->actionButton(), &QPushButton::clicked, dialog, &QDialog::accept);
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);

    QPointer<DatePickerField> self(this);
    connect(dialog, &QDialog::finished, this, [self, calendar](int result) {
        if (!self || result != QDialog::Accepted)
            return;
        const qint64 ms = calendar->selectedDate().startOfDay().toMSecsSinceEpoch();
        Q_EMIT self->changed(ms);
        if (self && self->m_onChanged)
            self->m_onChanged(ms);
    });
    dialog->open();
    return dialog;
}

bool DatePickerField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            openPicker();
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
