// Gregorian <-> Jalali (Solar Hijri) conversion through the Julian day number, using the
// table of break years of the 33-year cycles so that leap years match the official calendar.
#pragma once

#include <QDate>

namespace qc {

struct JalaliDate {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31

    bool isValid() const { return month != 0; }
    bool operator==(const JalaliDate &) const = default;
};

class JalaliCalendar {
public:
    // Jalali years the break table covers; outside it no conversion is made.
    static constexpr int firstYear = -61;
    static constexpr int lastYear = 3177;

    // An invalid JalaliDate for an invalid date or one outside the covered years.
    static JalaliDate fromJulianDay(qint64 jdn);
    static JalaliDate fromGregorian(QDate date);
    // Julian day number of a Jalali date; no check of month or day (day 31 of month 7 is day 1 of 8).
    // 0 when the year is outside the covered years.
    static qint64 toJulianDay(int year, int month, int day);
    // An invalid QDate when the year is outside the covered years or month/day do not exist.
    static QDate toGregorian(int year, int month, int day);

    static bool isLeapYear(int year);
    static int daysInMonth(int year, int month);
};

} // namespace qc
