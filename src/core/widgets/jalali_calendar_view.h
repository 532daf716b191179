// A month of the Jalali calendar to pick a day from, laid out from the program's own calendar
// conversion: the month's Persian name and year between buttons to the previous and next month
// and year, the week from Saturday (at the right) to Friday (the weekend), the days as Jalali day
// numbers with today marked and the chosen day selected. Days outside the allowed range cannot be
// chosen. Keyboard, as the grid is drawn right to left: Left is the next day and Right the
// previous one, Up and Down a week, PageUp and PageDown a month (with Ctrl a year), Home and End
// the month's first and last day, Enter or Space chooses.
#pragma once

#include "core/utils/jalali_calendar.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace qc {

class JalaliDayGrid;

// Where the days of one Jalali month stand in a grid of weeks from Saturday: the column counted
// from Saturday, the row from the month's first week.
struct JalaliMonthGrid {
    int year = 0;
    int month = 0;
    int days = 0;
    int firstColumn = 0; // the column of day 1

    static JalaliMonthGrid of(int year, int month);
    int column(int day) const { return (firstColumn + day - 1) % 7; }
    int row(int day) const { return (firstColumn + day - 1) / 7; }
    QDate date(int day) const { return JalaliCalendar::toGregorian(year, month, day); }

    // Six rows hold every month: 31 days from a Friday reach the sixth.
    static constexpr int kRows = 6;
};

class JalaliCalendarView : public QWidget {
    Q_OBJECT
public:
    JalaliCalendarView(QDate first, QDate last, QDate selected, QWidget *parent = nullptr);

    QDate minimumDate() const { return m_first; }
    QDate maximumDate() const { return m_last; }
    QDate selectedDate() const { return m_selected; }
    // Selects the day (the nearest allowed one) and shows its month.
    void setSelectedDate(QDate date);
    // Shows a month without changing the selection; a month outside the range shows the nearest one.
    void showMonth(int year, int month);
    int shownYear() const { return m_shown.year; }
    int shownMonth() const { return m_shown.month; }
    // "آذر 1405", as the header shows it.
    QString title() const;

    // One day of the shown month as the grid draws it, in the grid's coordinates.
    struct DayCell {
        int day = 0;
        QDate date;
        QRect rect;
        bool enabled = false;
        bool selected = false;
        bool today = false;
        bool weekend = false;
    };
    QList<DayCell> dayCells() const;
    // The week-day names over the columns, with where each stands.
    QList<QPair<QString, QRect>> weekDayCells() const;
    // The widget the days are drawn on and that takes the keyboard.
    QWidget *grid() const;
    QToolButton *previousMonthButton() const { return m_prevMonth; }
    QToolButton *nextMonthButton() const { return m_nextMonth; }
    QToolButton *previousYearButton() const { return m_prevYear; }
    QToolButton *nextYearButton() const { return m_nextYear; }
    QLabel *titleLabel() const { return m_title; }

Q_SIGNALS:
    void selectionChanged(QDate date);
    // A day chosen with Enter, Space or a double click.
    void activated(QDate date);

private:
    friend class JalaliDayGrid;
    QDate clamped(QDate date) const;
    void moveMonths(int months);
    void stepShown(int months);
    void moveSelection(QDate to);
    void refresh();

    QDate m_first, m_last, m_selected;
    JalaliDate m_shown;
    JalaliDayGrid *m_grid = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_prevMonth = nullptr, *m_nextMonth = nullptr, *m_prevYear = nullptr, *m_nextYear = nullptr;
};

} // namespace qc
