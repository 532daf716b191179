// Every date shown to a user: Jalali dates and times of stored millisecond times, in local time.
#pragma once

#include <QString>
#include <QStringList>

namespace qc {

class JalaliUtils {
public:
    // "1403/01/01": year without leading zeros, two-digit month and day. Empty for a time whose
    // date the calendar does not cover.
    static QString formatDate(qint64 ms);
    // "1 فروردین 1403 - 09:05": day and year without leading zeros, two-digit hour (0-23) and minute.
    static QString formatDateTime(qint64 ms);
    // Persian name of the weekday of the local date.
    static QString weekDay(qint64 ms);
    // Local midnight at the start of day 1 of the current / previous Jalali month.
    static qint64 startOfCurrentJalaliMonth();
    static qint64 startOfPreviousJalaliMonth();
    // The same for the local date of the moment nowMs, so that several bounds of one reading
    // come from one look at the clock.
    static qint64 startOfCurrentJalaliMonth(qint64 nowMs);
    static qint64 startOfPreviousJalaliMonth(qint64 nowMs);
    // Local midnight starting day 1 of a Jalali month; 0 when the calendar does not cover it.
    static qint64 startOfJalaliMonth(int year, int month);
    // The present moment; forwards to the program's one clock, which tests may fix.
    static qint64 nowMs();

    // Month names from Farvardin (month 1) to Esfand (month 12).
    static const QStringList &monthNames();
    // Weekday names from Saturday to Friday.
    static const QStringList &weekDayNames();

private:
    static QString two(int value);
};

} // namespace qc
