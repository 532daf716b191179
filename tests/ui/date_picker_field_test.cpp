#include "core/widgets/date_picker_field.h"
#include "support/ui_fixture.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QDialog>
#include <gtest/gtest.h>

using namespace qc;

namespace {
qint64 midnight(int y, int m, int d) { return QDate(y, m, d).startOfDay().toMSecsSinceEpoch(); }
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

TEST(DatePickerField, APickedDayIsHandedOverAsItsMidnightAndCancelDoesNothing)
{
    QWidget window;
    QList<qint64> picked;
    auto *field = new DatePickerField(QStringLiteral("تاریخ"), midnight(2013, 5, 5), [&](qint64 ms) { picked << ms; },
                                      &window);
    window.show();

    QDialog *dialog = field->openPicker();
    auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2015, 1, 1));
    EXPECT_EQ(calendar->minimumDate(), QDate(2015, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    calendar->setSelectedDate(QDate(2025, 2, 14));
    dialog->accept();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0], midnight(2025, 2, 14));
    // The caller passes the value back; the field itself keeps what it was given.
    EXPECT_EQ(field->value(), midnight(2013, 5, 5));

    dialog = field->openPicker();
    dialog->findChild<QCalendarWidget *>(QStringLiteral("calendar"))->setSelectedDate(QDate(2030, 1, 1));
    dialog->reject();
    EXPECT_EQ(picked.size(), 1);
}
