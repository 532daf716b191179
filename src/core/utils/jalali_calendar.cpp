#include "core/utils/jalali_calendar.h"

#include <array>

namespace qc {
namespace {

// Jalali years at which the pattern of leap years in the 33-year cycles changes.
constexpr std::array<int, 20> kBreaks = {-61,  9,    38,   199,  426,  686,  756,  818,  1111, 1181,
                                         1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};

struct YearInfo {
    int leap;           // years since the last leap year (0: this year is leap)
    int gregorianYear;  // Gregorian year in which this Jalali year begins
    int march;          // day of March on which 1 Farvardin falls
};

bool covered(int jy)
{
    return jy >= kBreaks.front() && jy < kBreaks.back();
}

// Integer division and remainder truncated towards zero, as the algorithm is written for them.
constexpr int div(int a, int b) { return a / b; }
constexpr int mod(int a, int b) { return a % b; }

YearInfo yearInfo(int jy)
{
    const int gy = jy + 621;
    int leapJ = -14;
    int jp = kBreaks[0];
    int jump = 0;
    for (std::size_t i = 1; i < kBreaks.size(); ++i) {
        const int jm = kBreaks[i];
        jump = jm - jp;
        if (jy < jm)
            break;
        leapJ += div(jump, 33) * 8 + div(mod(jump, 33), 4);
        jp = jm;
    }
    int n = jy - jp;

    // Leap years since the start of the era up to this year, Jalali and Gregorian.
    leapJ += div(n, 33) * 8 + div(mod(n, 33) + 3, 4);
    if (mod(jump, 33) == 4 && jump - n == 4)
        leapJ += 1;
    const int leapG = div(gy, 4) - div((div(gy, 100) + 1) * 3, 4) - 150;
    const int march = 20 + leapJ - leapG;

    if (jump - n < 6)
        n = n - jump + div(jump + 4, 33) * 33;
    int leap = mod(mod(n + 1, 33) - 1, 4);
    if (leap == -1)
        leap = 4;
    return {leap, gy, march};
}

qint64 farvardinFirst(const YearInfo &info)
{
    return QDate(info.gregorianYear, 3, info.march).toJulianDay();
}

} // namespace

JalaliDate JalaliCalendar::fromJulianDay(qint64 jdn)
{
    const QDate g = QDate::fromJulianDay(jdn);
    if (!g.isValid())
        return {};
    int jy = g.year() - 621;
    if (!covered(jy) || !covered(jy - 1))
        return {};
    const YearInfo info = yearInfo(jy);
    qint64 k = jdn - farvardinFirst(info);
    if (k >= 0) {
        if (k <= 185)  // the first six months have 31 days
            return {jy, static_cast<int>(1 + k / 31), static_cast<int>(k % 31 + 1)};
        k -= 186;
    } else {
        // Before Nowruz: the last months of the previous Jalali year.
        jy -= 1;
        k += 179;
        if (yearInfo(jy).leap == 0)
            k += 1;
    }
    return {jy, static_cast<int>(7 + k / 30), static_cast<int>(k % 30 + 1)};
}

JalaliDate JalaliCalendar::fromGregorian(QDate date)
{
    if (!date.isValid())
        return {};
    return fromJulianDay(date.toJulianDay());
}

qint64 JalaliCalendar::toJulianDay(int year, int month, int day)
{
    if (!covered(year))
        return 0;
    const YearInfo info = yearInfo(year);
    return farvardinFirst(info) + (month - 1) * 31 - div(month, 7) * (month - 7) + day - 1;
}

QDate JalaliCalendar::toGregorian(int year, int month, int day)
{
    if (!covered(year) || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return {};
    return QDate::fromJulianDay(toJulianDay(year, month, day));
}

bool JalaliCalendar::isLeapYear(int year)
{
    return covered(year) && yearInfo(year).leap == 0;
}

int JalaliCalendar::daysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    if (month <= 6)
        return 31;
    if (month <= 11)
        return 30;
    return isLeapYear(year) ? 30 : 29;
}

} // namespace qc
