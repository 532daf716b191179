#include "core/utils/clock.h"
#include "core/utils/jalali_calendar.h"
#include "core/utils/jalali_utils.h"
#include "core/widgets/date_picker_field.h"
#include "core/widgets/jalali_calendar_view.h"
#include "support/time_zone.h"
#include "support/ui_fixture.h"

#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace qc;

namespace {
qint64 midnight(int y, int m, int d) { return QDate(y, m, d).startOfDay().toMSecsSinceEpoch(); }

QString jalaliText(int y, int m, int d)
{
    return QStringLiteral("%1/%2/%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

JalaliCalendarView *calendarOf(QDialog *dialog)
{
    return dialog ? dialog->findChild<JalaliCalendarView *>(QStringLiteral("calendar")) : nullptr;
}

std::optional<JalaliCalendarView::DayCell> cellOf(const JalaliCalendarView &view, int day)
{
    for (const JalaliCalendarView::DayCell &c : view.dayCells())
        if (c.day == day)
            return c;
    return std::nullopt;
}

void click(JalaliCalendarView &view, int day, bool twice = false)
{
    const auto c = cellOf(view, day);
    ASSERT_TRUE(c) << day;
    if (twice)
        QTest::mouseDClick(view.grid(), Qt::LeftButton, {}, c->rect.center());
    else
        QTest::mouseClick(view.grid(), Qt::LeftButton, {}, c->rect.center());
}

// A calendar shown in a right-to-left window, as the program shows it.
struct ShownCalendar {
    explicit ShownCalendar(QDate selected)
    {
        window.setLayoutDirection(Qt::RightToLeft);
        view = new JalaliCalendarView(DatePickerField::firstDate(), DatePickerField::lastDate(), selected, &window);
        window.resize(420, 380);
        view->resize(420, 380);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    JalaliCalendarView *view = nullptr;
};
} // namespace

TEST(DatePickerField, ShowsTheJalaliDateAndOpensWithinTheCalendarsRange)
{
    DatePickerField field(QStringLiteral("تاریخ شروع استفاده"), midnight(2024, 3, 20) + 15 * 3600 * 1000);
    EXPECT_EQ(field.shownText(), QStringLiteral("1403/01/01"));
    EXPECT_EQ(field.label(), QStringLiteral("تاریخ شروع استفاده"));

    const std::pair<qint64, QDate> cases[] = {
        {midnight(2024, 3, 20), QDate(2024, 3, 20)},
        {midnight(2015, 1, 1), QDate(2015, 1, 1)},
        {midnight(2014, 12, 31), QDate(2015, 1, 1)}, // stored before the range: the first allowed day
        {0, QDate(2015, 1, 1)},
        {midnight(2100, 1, 2), QDate(2100, 1, 1)},   // after it: the last allowed day
        {midnight(2199, 6, 1), QDate(2100, 1, 1)},
    };
    for (const auto &[ms, day] : cases)
        EXPECT_EQ(DatePickerField::initialDateFor(ms), day) << ms;
}

// The calendar opens on the field's Jalali month with its day chosen; a picked day is handed over
// as its local midnight and shows in the field as the day that was picked; cancel does nothing.
TEST(DatePickerField, OpensOnTheFieldsJalaliMonthAndHandsOverThePickedDaysMidnight)
{
    test::TimeZoneScope zone("Asia/Tehran");
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(900, 700);
    QList<qint64> picked;
    // 26 Azar 1405, in the afternoon.
    const qint64 shown = midnight(2026, 12, 17) + 15 * 3600 * 1000;
    auto *field = new DatePickerField(QStringLiteral("تاریخ"), shown, [&](qint64 ms) { picked << ms; }, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(field->shownText(), QStringLiteral("1405/09/26"));

    QDialog *dialog = field->openPicker();
    JalaliCalendarView *calendar = calendarOf(dialog);
    ASSERT_NE(calendar, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(calendar->titleLabel()->text(), QStringLiteral("آذر 1405"));
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 17));
    EXPECT_TRUE(cellOf(*calendar, 26)->selected);
    // The keyboard works in the days at once.
    EXPECT_TRUE(test::waitUntil([&] { return calendar->grid()->hasFocus(); }, 2000));

    // Day 1 of Mehr, the month a Gregorian grid labelled "اکتبر": 1405/07/01, not 1405/07/09.
    for (int i = 0; i < 2; ++i)
        calendar->previousMonthButton()->click();
    EXPECT_EQ(calendar->title(), QStringLiteral("مهر 1405"));
    click(*calendar, 1);
    dialog->accept();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0], QDate(2026, 9, 23).startOfDay().toMSecsSinceEpoch());
    EXPECT_EQ(JalaliUtils::formatDate(picked[0]), QStringLiteral("1405/07/01"));
    // The caller passes the value back; the field itself keeps what it was given.
    EXPECT_EQ(field->value(), shown);

    // A double click chooses at once; 1 Farvardin 1394 began with the clocks put forward at
    // midnight, so its first moment is 01:00.
    dialog = field->openPicker();
    calendar = calendarOf(dialog);
    calendar->setSelectedDate(QDate(2015, 3, 25));
    click(*calendar, 1, true);
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[1], QDate(2015, 3, 21).startOfDay().toMSecsSinceEpoch());
    EXPECT_EQ(JalaliUtils::formatDate(picked[1]), QStringLiteral("1394/01/01"));

    dialog = field->openPicker();
    calendarOf(dialog)->setSelectedDate(QDate(2030, 1, 1));
    dialog->reject();
    EXPECT_EQ(picked.size(), 2);
}

// Every month from Dey 1393 (January 2015) to Dey 1478 (January 2100): each day stands in the
// column of its weekday, Saturday at the right, in the row of its week, and picking it gives the
// day the program's calendar names. The toolkit's own Jalali calendar puts 732 days of
// 1437-1438 and 1470-1471 a day off.
TEST(DatePickerField, EveryMonthOfTheRangeLaysEachDayWhereTheProgramsCalendarPutsIt)
{
    test::UiFixture ui;
    ShownCalendar shown(DatePickerField::firstDate());
    JalaliCalendarView &view = *shown.view;
    const QWidget *grid = view.grid();
    const int width = grid->width(), height = grid->height();
    ASSERT_GT(width, 0);

    const QList<QPair<QString, QRect>> heads = view.weekDayCells();
    ASSERT_EQ(heads.size(), 7);
    const QStringList names{QStringLiteral("ش"), QStringLiteral("ی"), QStringLiteral("د"), QStringLiteral("س"),
                            QStringLiteral("چ"), QStringLiteral("پ"), QStringLiteral("ج")};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(heads[i].first, names[i]);
        if (i > 0) { // from the right
            EXPECT_LT(heads[i].second.right(), heads[i - 1].second.left() + 1);
        }
    }

    int months = 0, days = 0;
    for (int index = 1393 * 12 + 9; index <= 1478 * 12 + 9; ++index) {
        const int y = index / 12, m = index % 12 + 1;
        view.showMonth(y, m);
        ASSERT_EQ(view.title(), JalaliUtils::monthNames().at(m - 1) + QStringLiteral(" ") + QString::number(y));
        const QList<JalaliCalendarView::DayCell> cells = view.dayCells();
        ASSERT_EQ(cells.size(), JalaliCalendar::daysInMonth(y, m)) << y << "/" << m;
        int row = 0;
        for (const JalaliCalendarView::DayCell &c : cells) {
            const int d = c.day;
            const QDate day = JalaliCalendar::toGregorian(y, m, d);
            ASSERT_EQ(c.date, day) << jalaliText(y, m, d).toStdString();
            // The weekday from Saturday (Qt counts Monday 1 to Sunday 7), drawn from the right.
            const int column = (day.dayOfWeek() + 1) % 7;
            if (d > 1 && column == 0)
                ++row;
            const QPoint centre = c.rect.center();
            EXPECT_EQ((width - 1 - centre.x()) * 7 / width, column) << jalaliText(y, m, d).toStdString();
            EXPECT_EQ(centre.y() * 7 / height, row + 1) << jalaliText(y, m, d).toStdString();
            EXPECT_EQ(c.weekend, column == 6);
            const bool allowed = day >= QDate(2015, 1, 1) && day <= QDate(2100, 1, 1);
            EXPECT_EQ(c.enabled, allowed) << jalaliText(y, m, d).toStdString();
            if (allowed) {
                // The picked day, stored as its local midnight, reads back as the day picked.
                QTest::mouseClick(view.grid(), Qt::LeftButton, {}, centre);
                ASSERT_EQ(view.selectedDate(), day) << jalaliText(y, m, d).toStdString();
                ASSERT_EQ(JalaliUtils::formatDate(view.selectedDate().startOfDay().toMSecsSinceEpoch()), jalaliText(y, m, d));
            }
            ++days;
        }
        EXPECT_LT(row, JalaliMonthGrid::kRows);
        ++months;
    }
    EXPECT_EQ(months, 85 * 12 + 1);
    EXPECT_EQ(days, QDate(2015, 1, 1).daysTo(QDate(2100, 1, 1)) + 10 + 19);
}

// The keys move the chosen day as it is drawn in a right-to-left week: Left to the next day,
// Right to the previous one; a move past the range stops at its end.
TEST(DatePickerField, KeysMoveTheChosenDayAsTheWeekIsDrawn)
{
    test::UiFixture ui;
    struct Case {
        const char *what;
        QDate from;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString to; // Jalali
    };
    const Case cases[] = {
        {"left: the next day", QDate(2026, 12, 17), Qt::Key_Left, {}, "1405/09/27"},
        {"right: the day before", QDate(2026, 12, 17), Qt::Key_Right, {}, "1405/09/25"},
        {"left at a month's end: the next month", JalaliCalendar::toGregorian(1405, 9, 30), Qt::Key_Left, {}, "1405/10/01"},
        {"down: a week on", QDate(2026, 12, 17), Qt::Key_Down, {}, "1405/10/03"},
        {"up: a week back", QDate(2026, 12, 17), Qt::Key_Up, {}, "1405/09/19"},
        {"page down: a month on", QDate(2026, 12, 17), Qt::Key_PageDown, {}, "1405/10/26"},
        {"page down from day 31: the last day of a shorter month", JalaliCalendar::toGregorian(1405, 6, 31), Qt::Key_PageDown, {}, "1405/07/30"},
        {"page up: a month back over the year", JalaliCalendar::toGregorian(1405, 1, 10), Qt::Key_PageUp, {}, "1404/12/10"},
        {"ctrl page down: a year on", QDate(2026, 12, 17), Qt::Key_PageDown, Qt::ControlModifier, "1406/09/26"},
        {"ctrl page up into a short Esfand", JalaliCalendar::toGregorian(1403, 12, 30), Qt::Key_PageUp, Qt::ControlModifier, "1402/12/29"},
        {"home: the month's first day", QDate(2026, 12, 17), Qt::Key_Home, {}, "1405/09/01"},
        {"end: the month's last day", QDate(2026, 12, 17), Qt::Key_End, {}, "1405/09/30"},
        {"right at the first day stays", QDate(2015, 1, 1), Qt::Key_Right, {}, "1393/10/11"},
        {"home in the first month: the first allowed day", QDate(2015, 1, 20), Qt::Key_Home, {}, "1393/10/11"},
        {"page up in the first month stays in range", QDate(2015, 1, 20), Qt::Key_PageUp, {}, "1393/10/11"},
        {"left at the last day stays", QDate(2100, 1, 1), Qt::Key_Left, {}, "1478/10/12"},
        {"end in the last month: the last allowed day", QDate(2099, 12, 25), Qt::Key_End, {}, "1478/10/12"},
        {"down past the end: the last day", QDate(2099, 12, 28), Qt::Key_Down, {}, "1478/10/12"},
    };
    for (const Case &c : cases) {
        ShownCalendar shown(c.from);
        JalaliCalendarView &view = *shown.view;
        view.grid()->setFocus();
        QTest::keyClick(view.grid(), Qt::Key(c.key), c.modifiers);
        const QDate at = view.selectedDate();
        EXPECT_EQ(JalaliUtils::formatDate(at.startOfDay().toMSecsSinceEpoch()), c.to) << c.what;
        // The month shown is the chosen day's, with the day marked.
        const JalaliDate j = JalaliCalendar::fromGregorian(at);
        EXPECT_EQ(view.shownYear() * 100 + view.shownMonth(), j.year * 100 + j.month) << c.what;
        const auto cell = cellOf(view, j.day);
        ASSERT_TRUE(cell) << c.what;
        EXPECT_TRUE(cell->selected) << c.what;
    }
}

// Enter chooses the day, Escape closes without a choice, in the dialog the field opens.
TEST(DatePickerField, EnterChoosesAndEscapeCloses)
{
    test::UiFixture ui;
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(900, 700);
    QList<qint64> picked;
    auto *field = new DatePickerField(QStringLiteral("تاریخ"), midnight(2026, 12, 17), [&](qint64 ms) { picked << ms; },
                                      &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QPointer<QDialog> dialog = field->openPicker();
    QWidget *grid = calendarOf(dialog)->grid();
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_FALSE(dialog && dialog->isVisible());

    dialog = field->openPicker();
    grid = calendarOf(dialog)->grid();
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(JalaliUtils::formatDate(picked[0]), QStringLiteral("1405/09/27"));
    EXPECT_EQ(picked[0], midnight(2026, 12, 18));
}

// The ends of the range: no month before Dey 1393 or after Dey 1478 is shown, the days outside
// the range are drawn but cannot be picked, and today is marked.
TEST(DatePickerField, TheRangesEndsAndToday)
{
    test::UiFixture ui;
    clock::setNowForTesting(QDate(2026, 12, 17).startOfDay().toMSecsSinceEpoch() + 10 * 3600 * 1000);
    {
        ShownCalendar shown(QDate(2015, 1, 5));
        JalaliCalendarView &view = *shown.view;
        EXPECT_EQ(view.title(), QStringLiteral("دی 1393"));
        EXPECT_FALSE(view.previousMonthButton()->isEnabled());
        EXPECT_FALSE(view.previousYearButton()->isEnabled());
        EXPECT_TRUE(view.nextMonthButton()->isEnabled());
        view.showMonth(1390, 1);
        EXPECT_EQ(view.title(), QStringLiteral("دی 1393"));
        EXPECT_FALSE(cellOf(view, 10)->enabled);
        EXPECT_TRUE(cellOf(view, 11)->enabled);
        click(view, 3);
        EXPECT_EQ(view.selectedDate(), QDate(2015, 1, 5));
        // A year on from Dey 1393, and back again stops at the first month.
        view.nextYearButton()->click();
        EXPECT_EQ(view.title(), QStringLiteral("دی 1394"));
        view.previousMonthButton()->click();
        view.previousYearButton()->click();
        EXPECT_EQ(view.title(), QStringLiteral("دی 1393"));
        EXPECT_EQ(view.selectedDate(), QDate(2015, 1, 5)); // the buttons only turn the pages

        view.setSelectedDate(QDate(2026, 12, 20));
        EXPECT_TRUE(cellOf(view, 26)->today);
        EXPECT_FALSE(cellOf(view, 26)->selected);
        EXPECT_TRUE(cellOf(view, 29)->selected);
        const QList<JalaliCalendarView::DayCell> cells = view.dayCells();
        EXPECT_EQ(std::count_if(cells.cbegin(), cells.cend(), [](const auto &c) { return c.today; }), 1);
    }
    {
        ShownCalendar shown(QDate(2300, 1, 1));
        JalaliCalendarView &view = *shown.view;
        EXPECT_EQ(view.selectedDate(), QDate(2100, 1, 1));
        EXPECT_EQ(view.title(), QStringLiteral("دی 1478"));
        EXPECT_FALSE(view.nextMonthButton()->isEnabled());
        EXPECT_FALSE(view.nextYearButton()->isEnabled());
        EXPECT_TRUE(cellOf(view, 12)->enabled);
        EXPECT_FALSE(cellOf(view, 13)->enabled);
        click(view, 20);
        EXPECT_EQ(view.selectedDate(), QDate(2100, 1, 1));
    }
    clock::setNowForTesting(std::nullopt);
}
