/*
 * Turns stored millisecond times into Jalali dates in local time. Each time goes through a local
 * QDateTime, JalaliCalendar converts its Gregorian date, and the parts are formatted with the name
 * tables here. Times the calendar does not cover give an empty string or 0.
 */
#include "core/utils/jalali_utils.h"

#include "core/utils/clock.h"
#include "core/utils/jalali_calendar.h"

#include <QDateTime>

namespace qc {
namespace {

QDateTime localTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// Gives month 0 (invalid) when the calendar does not cover the date.
JalaliDate dayOf(qint64 ms)
{
    return JalaliCalendar::fromGregorian(localTime(ms).date());
}

} // namespace

const QStringList &JalaliUtils::monthNames()
{
    static const QStringList names{
        QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"), QStringLiteral("تیر"),
        QStringLiteral("مرداد"),   QStringLiteral("شهریور"),   QStringLiteral("مهر"),   QStringLiteral("آبان"),
        QStringLiteral("آذر"),     QStringLiteral("دی"),       QStringLiteral("بهمن"),  QStringLiteral("اسفند"),
    };
    return names;
}

const QStringList &JalaliUtils::weekDayNames()
{
    static const QStringList names{
        QStringLiteral("شنبه"),     QStringLiteral("یکشنبه"),  QStringLiteral("دوشنبه"),
        QStringLiteral("سه\u200Cشنبه"), QStringLiteral("چهارشنبه"), QStringLiteral("پنجشنبه"),
        QStringLiteral("جمعه"),
    };
    return names;
}

QString JalaliUtils::two(int value)
{
    // Pads to two digits: 5 gives "05", and 12 stays "12".
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

QString JalaliUtils::formatDate(qint64 ms)
{
    const JalaliDate j = JalaliCalendar::fromGregorian(localTime(ms).date());
    if (!j.isValid())
        return {};
    return QString::number(j.year) + QLatin1Char('/') + two(j.month) + QLatin1Char('/') + two(j.day);
}

QString JalaliUtils::formatDateTime(qint64 ms)
{
    const QDateTime local = localTime(ms);
    const JalaliDate j = JalaliCalendar::fromGregorian(local.date());
    if (!j.isValid())
        return {};
    const QTime t = local.time();
    // Months are 1-based, so month 1 selects the name at index 0.
    return QString::number(j.day) + QLatin1Char(' ') + monthNames().at(j.month - 1) + QLatin1Char(' ')
        + QString::number(j.year) + QStringLiteral(" - ") + two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

QString JalaliUtils::weekDay(qint64 ms)
{
    const QDate date = localTime(ms).date();
    if (!date.isValid())
        return {};
    // The Julian day number modulo 7 is 0 on Mondays; +2 puts Saturday first.
    const qint64 index = ((date.toJulianDay() + 2) % 7 + 7) % 7;
    return weekDayNames().at(static_cast<qsizetype>(index));
}

qint64 JalaliUtils::startOfJalaliMonth(int year, int month)
{
    const QDate date = JalaliCalendar::toGregorian(year, month, 1);
    // startOfDay gives local midnight; an invalid date from toGregorian yields 0.
    return date.isValid() ? date.startOfDay().toMSecsSinceEpoch() : 0;
}

qint64 JalaliUtils::startOfCurrentJalaliMonth()
{
    return startOfCurrentJalaliMonth(nowMs());
}

qint64 JalaliUtils::startOfPreviousJalaliMonth()
{
    return startOfPreviousJalaliMonth(nowMs());
}

qint64 JalaliUtils::startOfCurrentJalaliMonth(qint64 now)
{
    // For a moment the calendar does not cover, dayOf gives month 0, which toGregorian rejects, so
    // the result is 0.
    const JalaliDate j = dayOf(now);
    return startOfJalaliMonth(j.year, j.month);
}

qint64 JalaliUtils::startOfPreviousJalaliMonth(qint64 now)
{
    const JalaliDate j = dayOf(now);
    // Farvardin wraps to Esfand of the previous year: 1403/01/15 gives the start of 1402/12/01.
    if (j.month == 1)
        return startOfJalaliMonth(j.year - 1, 12);
    return startOfJalaliMonth(j.year, j.month - 1);
}

qint64 JalaliUtils::nowMs()
{
    return clock::nowMs();
}

} // namespace qc
