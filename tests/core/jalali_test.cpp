/*
 * Checks the Jalali calendar conversion and the formatting helpers built on it. JalaliCalendar
 * converts between QDate and a Jalali year, month and day, and knows leap years. JalaliUtils
 * formats epoch milliseconds as Jalali text in the process's local time zone and finds month
 * starts from the program clock. TimeZoneScope sets the zone for one block, and
 * clock::setNowForTesting pins the clock, which TearDown unpins so a pinned time never reaches
 * later tests.
 */
#include "core/utils/clock.h"
#include "core/utils/jalali_calendar.h"
#include "core/utils/jalali_utils.h"
#include "support/time_zone.h"

#include <QDateTime>
#include <gtest/gtest.h>


namespace qc {
namespace {

TEST(JalaliCalendar, KnownDates)
{
    struct Case {
        QDate gregorian;
        JalaliDate jalali;
    };
    // Each pair is checked in both directions. The last day of Esfand is the 30th in leap years,
    // 1395, 1399 and 1403 here, and the 29th otherwise.
    const Case cases[] = {
        {QDate(2015, 1, 1), {1393, 10, 11}},
        {QDate(2015, 3, 21), {1394, 1, 1}},
        {QDate(2016, 3, 19), {1394, 12, 29}},
        {QDate(2016, 3, 20), {1395, 1, 1}},
        {QDate(2017, 3, 20), {1395, 12, 30}},  // 1395 is leap
        {QDate(2020, 3, 20), {1399, 1, 1}},
        {QDate(2021, 3, 20), {1399, 12, 30}},
        {QDate(2021, 3, 21), {1400, 1, 1}},
        {QDate(2023, 3, 21), {1402, 1, 1}},
        {QDate(2024, 3, 19), {1402, 12, 29}},
        {QDate(2024, 3, 20), {1403, 1, 1}},
        {QDate(2024, 2, 20), {1402, 12, 1}},
        {QDate(2024, 12, 20), {1403, 9, 30}},
        {QDate(2024, 12, 21), {1403, 10, 1}},
        {QDate(2024, 12, 31), {1403, 10, 11}},
        {QDate(2025, 1, 1), {1403, 10, 12}},
        {QDate(2025, 3, 20), {1403, 12, 30}},  // 1403 is leap (a plain 33-year rule says 1404)
        {QDate(2025, 3, 21), {1404, 1, 1}},
        {QDate(2026, 3, 20), {1404, 12, 29}},
        {QDate(2026, 3, 21), {1405, 1, 1}},
        {QDate(2024, 9, 22), {1403, 7, 1}},
        {QDate(2024, 9, 21), {1403, 6, 31}},
        {QDate(1979, 2, 11), {1357, 11, 22}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gregorian.toString(Qt::ISODate).toStdString());
        const JalaliDate j = JalaliCalendar::fromGregorian(c.gregorian);
        EXPECT_EQ(j.year, c.jalali.year);
        EXPECT_EQ(j.month, c.jalali.month);
        EXPECT_EQ(j.day, c.jalali.day);
        // The reverse conversion must land on the same Gregorian day.
        EXPECT_EQ(JalaliCalendar::toGregorian(c.jalali.year, c.jalali.month, c.jalali.day), c.gregorian);
    }
}

TEST(JalaliCalendar, LeapYears)
{
    for (int y : {1387, 1391, 1395, 1399, 1403, 1408, 1412})
        EXPECT_TRUE(JalaliCalendar::isLeapYear(y)) << y;
    for (int y : {1396, 1400, 1402, 1404, 1405, 1407})
        EXPECT_FALSE(JalaliCalendar::isLeapYear(y)) << y;
    // Esfand's length follows the leap year: 30 days in 1403, 29 in 1404.
    EXPECT_EQ(JalaliCalendar::daysInMonth(1403, 12), 30);
    EXPECT_EQ(JalaliCalendar::daysInMonth(1404, 12), 29);
    // Out-of-range parts give an invalid QDate rather than rolling over: Esfand 30 in a common
    // year, month 13, and a 31st in month 7.
    EXPECT_FALSE(JalaliCalendar::toGregorian(1404, 12, 30).isValid());
    EXPECT_FALSE(JalaliCalendar::toGregorian(1404, 13, 1).isValid());
    EXPECT_FALSE(JalaliCalendar::toGregorian(1404, 7, 31).isValid());
}

// Walks every day from 2015 to past 2100: each day is the one after the day before in the
// Jalali calendar too, and converts back to itself.
TEST(JalaliCalendar, EveryDayFrom2015Through2100)
{
    QDate d(2015, 1, 1);
    // Starts from the day before the walk, so the first day already has a predecessor to compare
    // with.
    JalaliDate prev = JalaliCalendar::fromGregorian(d.addDays(-1));
    const QDate end(2101, 1, 1);
    int years = 0;
    // The end date is included, so the walk passes Nowruz 2100.
    for (; d <= end; d = d.addDays(1)) {
        const JalaliDate j = JalaliCalendar::fromGregorian(d);
        ASSERT_TRUE(j.isValid()) << d.toString(Qt::ISODate).toStdString();
        // Within one month the day rises by one. Otherwise the new month begins at day 1, and the
        // old month ended on its last day.
        if (j.month == prev.month && j.year == prev.year) {
            ASSERT_EQ(j.day, prev.day + 1) << d.toString(Qt::ISODate).toStdString();
        } else {
            ASSERT_EQ(j.day, 1) << d.toString(Qt::ISODate).toStdString();
            ASSERT_EQ(prev.day, JalaliCalendar::daysInMonth(prev.year, prev.month));
            if (j.month == 1) {
                ASSERT_EQ(j.year, prev.year + 1);
                ASSERT_EQ(prev.month, 12);
                // Nowruz falls between 19 and 21 March.
                ASSERT_EQ(d.month(), 3);
                ASSERT_GE(d.day(), 19);
                ASSERT_LE(d.day(), 21);
                ++years;
            } else {
                ASSERT_EQ(j.month, prev.month + 1);
                ASSERT_EQ(j.year, prev.year);
            }
        }
        ASSERT_EQ(JalaliCalendar::toGregorian(j.year, j.month, j.day), d);
        prev = j;
    }
    // The walk crosses Nowruz of each year from 2015 through 2100, which is 86 year changes.
    EXPECT_EQ(years, 86);
}

using test::kTehran;
using test::kUtc;
using test::TimeZoneScope;

// A QDateTime built without a zone is local time, so the result depends on the active
// TimeZoneScope.
qint64 localMs(QDate date, QTime time)
{
    return QDateTime(date, time).toMSecsSinceEpoch();
}

class JalaliUtilsTest : public ::testing::Test {
protected:
    // Unpins the clock after every test of this fixture, even when a test ends early on a failed
    // assertion.
    void TearDown() override { clock::setNowForTesting(std::nullopt); }
};

TEST_F(JalaliUtilsTest, FormatDateIsTheLocalDay)
{
    TimeZoneScope tz(kTehran);
    EXPECT_EQ(JalaliUtils::formatDate(localMs(QDate(2024, 3, 20), QTime(0, 0))), QStringLiteral("1403/01/01"));
    EXPECT_EQ(JalaliUtils::formatDate(localMs(QDate(2024, 3, 20), QTime(12, 0))), QStringLiteral("1403/01/01"));
    // One second before local midnight on 20 March is still the last day of 1402.
    EXPECT_EQ(JalaliUtils::formatDate(localMs(QDate(2024, 3, 19), QTime(23, 59, 59))), QStringLiteral("1402/12/29"));
    EXPECT_EQ(JalaliUtils::formatDate(localMs(QDate(2025, 3, 20), QTime(23, 58))), QStringLiteral("1403/12/30"));
    EXPECT_EQ(JalaliUtils::formatDate(localMs(QDate(2025, 3, 21), QTime(0, 1))), QStringLiteral("1404/01/01"));
    EXPECT_EQ(JalaliUtils::formatDate(localMs(QDate(2015, 1, 1), QTime(8, 0))), QStringLiteral("1393/10/11"));
}

TEST_F(JalaliUtilsTest, SameMomentDiffersByTimeZone)
{
    // 20:45 UTC on 19 March 2024 is already 00:15 on Nowruz in Tehran.
    const qint64 ms = QDateTime(QDate(2024, 3, 19), QTime(20, 45), Qt::UTC).toMSecsSinceEpoch();
    {
        TimeZoneScope tz(kUtc);
        EXPECT_EQ(JalaliUtils::formatDate(ms), QStringLiteral("1402/12/29"));
        EXPECT_EQ(JalaliUtils::formatDateTime(ms), QStringLiteral("29 اسفند 1402 - 20:45"));
        // The weekday name contains a zero-width non-joiner, which must match exactly.
        EXPECT_EQ(JalaliUtils::weekDay(ms), QStringLiteral("سه\u200Cشنبه"));
    }
    {
        TimeZoneScope tz(kTehran);
        EXPECT_EQ(JalaliUtils::formatDate(ms), QStringLiteral("1403/01/01"));
        EXPECT_EQ(JalaliUtils::formatDateTime(ms), QStringLiteral("1 فروردین 1403 - 00:15"));
        EXPECT_EQ(JalaliUtils::weekDay(ms), QStringLiteral("چهارشنبه"));
    }
}

TEST_F(JalaliUtilsTest, FormatDateTime)
{
    TimeZoneScope tz(kTehran);
    EXPECT_EQ(JalaliUtils::formatDateTime(localMs(QDate(2024, 3, 20), QTime(9, 5))),
              QStringLiteral("1 فروردین 1403 - 09:05"));
    EXPECT_EQ(JalaliUtils::formatDateTime(localMs(QDate(2024, 3, 28), QTime(0, 5))),
              QStringLiteral("9 فروردین 1403 - 00:05"));
    EXPECT_EQ(JalaliUtils::formatDateTime(localMs(QDate(2025, 3, 20), QTime(23, 59))),
              QStringLiteral("30 اسفند 1403 - 23:59"));
    EXPECT_EQ(JalaliUtils::formatDateTime(localMs(QDate(2024, 12, 21), QTime(14, 30))),
              QStringLiteral("1 دی 1403 - 14:30"));
}

TEST_F(JalaliUtilsTest, WeekDayNames)
{
    TimeZoneScope tz(kTehran);
    struct Case {
        QDate date;
        QString name;
    };
    const Case cases[] = {
        {QDate(2024, 3, 16), QStringLiteral("شنبه")},
        {QDate(2024, 3, 17), QStringLiteral("یکشنبه")},
        {QDate(2024, 3, 18), QStringLiteral("دوشنبه")},
        {QDate(2024, 3, 19), QStringLiteral("سه\u200Cشنبه")},
        {QDate(2024, 3, 20), QStringLiteral("چهارشنبه")},
        {QDate(2024, 3, 21), QStringLiteral("پنجشنبه")},
        {QDate(2024, 3, 22), QStringLiteral("جمعه")},
        {QDate(1900, 1, 1), QStringLiteral("دوشنبه")},
    };
    for (const Case &c : cases) {
        // Both the first and the last minute of each day must give that day's name.
        EXPECT_EQ(JalaliUtils::weekDay(localMs(c.date, QTime(23, 59))), c.name) << c.date.toString().toStdString();
        EXPECT_EQ(JalaliUtils::weekDay(localMs(c.date, QTime(0, 0))), c.name) << c.date.toString().toStdString();
    }
}

TEST_F(JalaliUtilsTest, MonthStarts)
{
    TimeZoneScope tz(kTehran);
    struct Case {
        QDateTime now;
        QDate currentStart, previousStart;
    };
    // Each expected start is local midnight on the Gregorian day where that Jalali month begins.
    const Case cases[] = {
        // Farvardin 1403: the previous month is Esfand 1402.
        {QDateTime(QDate(2024, 4, 5), QTime(12, 0)), QDate(2024, 3, 20), QDate(2024, 2, 20)},
        {QDateTime(QDate(2024, 3, 20), QTime(0, 0)), QDate(2024, 3, 20), QDate(2024, 2, 20)},
        // Last moment of Esfand 1402.
        {QDateTime(QDate(2024, 3, 19), QTime(23, 59, 59)), QDate(2024, 2, 20), QDate(2024, 1, 21)},
        // Mehr 1403, previous Shahrivar (31 days).
        {QDateTime(QDate(2024, 10, 1), QTime(8, 0)), QDate(2024, 9, 22), QDate(2024, 8, 22)},
        // Dey 1403 spans the Gregorian new year.
        {QDateTime(QDate(2025, 1, 2), QTime(8, 0)), QDate(2024, 12, 21), QDate(2024, 11, 21)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        clock::setNowForTesting(c.now.toMSecsSinceEpoch());
        EXPECT_EQ(JalaliUtils::startOfCurrentJalaliMonth(), c.currentStart.startOfDay().toMSecsSinceEpoch());
        EXPECT_EQ(JalaliUtils::startOfPreviousJalaliMonth(), c.previousStart.startOfDay().toMSecsSinceEpoch());
        // The returned moment is local midnight, not a UTC midnight shifted by the zone.
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(JalaliUtils::startOfCurrentJalaliMonth()).time(), QTime(0, 0));
        // The forms taking the moment agree, whatever the clock says.
        clock::setNowForTesting(0);
        EXPECT_EQ(JalaliUtils::startOfCurrentJalaliMonth(c.now.toMSecsSinceEpoch()),
                  c.currentStart.startOfDay().toMSecsSinceEpoch());
        EXPECT_EQ(JalaliUtils::startOfPreviousJalaliMonth(c.now.toMSecsSinceEpoch()),
                  c.previousStart.startOfDay().toMSecsSinceEpoch());
    }
}

TEST_F(JalaliUtilsTest, MonthStartInADaylightSavingGapIsTheFirstValidMoment)
{
    // Clocks jump from 00:00 to 01:00 on 20 March (day 79 of the year), the first of Farvardin 1403.
    TimeZoneScope tz("XST-3XDT-4,J79/0,J265/0");
    clock::setNowForTesting(QDateTime(QDate(2024, 3, 25), QTime(12, 0)).toMSecsSinceEpoch());
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(JalaliUtils::startOfCurrentJalaliMonth());
    EXPECT_EQ(start.date(), QDate(2024, 3, 20));
    // Local midnight does not exist that day, so the month start is the first existing moment,
    // 01:00.
    EXPECT_EQ(start.time(), QTime(1, 0));
}

TEST_F(JalaliUtilsTest, NowMsIsTheProgramClock)
{
    // A pinned value is returned exactly as set.
    clock::setNowForTesting(1710880200000);
    EXPECT_EQ(JalaliUtils::nowMs(), 1710880200000);
    clock::setNowForTesting(std::nullopt);
    // Once unpinned, the result must fall between two readings of the system clock taken around
    // the call.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = JalaliUtils::nowMs();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentMSecsSinceEpoch());
}

TEST(JalaliUtilsNames, MonthAndWeekdayLists)
{
    // There are twelve month names from Farvardin to Esfand, and the week list has seven names
    // starting on Saturday.
    ASSERT_EQ(JalaliUtils::monthNames().size(), 12);
    EXPECT_EQ(JalaliUtils::monthNames().front(), QStringLiteral("فروردین"));
    EXPECT_EQ(JalaliUtils::monthNames().back(), QStringLiteral("اسفند"));
    ASSERT_EQ(JalaliUtils::weekDayNames().size(), 7);
    EXPECT_EQ(JalaliUtils::weekDayNames().front(), QStringLiteral("شنبه"));
}

} // namespace
} // namespace qc
