/*
 * Reads numbers from typed text and writes them back without any locale. decimalText checks the
 * grammar and yields plain ASCII for std::from_chars. parse, read and parseList build on that
 * text, and read also applies the carried band, sorting each refusal into Empty, NotANumber or
 * OutOfRange for the messages. For output, shortest lays out the round-trip digits of
 * std::to_chars and fixed rounds through QString::number. significant and significantAgainst widen
 * the decimals until a small value, or a value beside a limit, reads truly, and figure wraps
 * significant for display.
 */
#include "core/utils/numbers.h"

#include "core/utils/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace qc {
namespace {

// Only ASCII 0-9 count, so Persian or Arabic-Indic digits, which QChar::isDigit would accept, fail
// the grammar and never reach from_chars.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Checks the decimal grammar and returns the Latin-1 text without a leading "+", or nothing.
std::optional<std::string> decimalText(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    // out receives only ASCII characters that passed a check, so the narrowing casts to char below
    // keep them unchanged.
    std::string out;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        if (s[i] == QLatin1Char('-'))
            out.push_back('-');
        ++i;
    }
    // Only mantissa digits are counted: a lone sign or point has none and is refused, while "5."
    // and ".5" pass.
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (isDigit(c)) {
            ++digits;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            // A second point or any other character ends the mantissa, so "1.2.3" is refused by
            // the final check.
            break;
        }
        out.push_back(static_cast<char>(c.unicode()));
    }
    if (digits == 0)
        return std::nullopt;
    // The marker is stored as lower-case 'e' whichever case was typed; "2e" and "2e+" are refused
    // for lack of exponent digits.
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        out.push_back('e');
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            out.push_back(static_cast<char>(s[i++].unicode()));
        int expDigits = 0;
        for (; i < n && isDigit(s[i]); ++i, ++expDigits)
            out.push_back(static_cast<char>(s[i].unicode()));
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    return out;
}

// For a text that from_chars found out of range: true when it overflowed (too large), false
// when it underflowed (too close to zero to be a double).
bool overflows(const std::string &text)
{
    // Only text built by decimalText arrives here, so text[0] exists and any 'e' is the exponent
    // marker.
    std::size_t i = text[0] == '-' ? 1 : 0;
    long long magnitude = 0;  // position of the first significant digit relative to the point
    bool seenSignificant = false;
    bool afterPoint = false;
    long long leadingFractionZeros = 0;
    // magnitude ends as m with the value in [10^(m-1), 10^m): "123.4" gives 3 and "0.0012" gives
    // -2; zeros before the point are skipped.
    for (; i < text.size() && text[i] != 'e'; ++i) {
        const char c = text[i];
        if (c == '.') {
            afterPoint = true;
        } else if (!seenSignificant && c == '0') {
            if (afterPoint)
                ++leadingFractionZeros;
        } else if (!seenSignificant) {
            seenSignificant = true;
            if (afterPoint)
                magnitude = -leadingFractionZeros;
            else
                magnitude = 1;
        } else if (!afterPoint) {
            ++magnitude;
        }
    }
    long long exponent = 0;
    if (i < text.size()) {
        // Clamp long exponents: anything past a few thousand is out of range either way.
        const std::string exp = text.substr(i + 1);
        const bool negative = !exp.empty() && exp[0] == '-';
        for (char c : exp) {
            // Digits stop accumulating once the exponent reaches 100000, so a long exponent cannot
            // overflow long long.
            if (c >= '0' && c <= '9' && exponent < 100000)
                exponent = exponent * 10 + (c - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    // A sum above 0 means the value is at least 1, so the range error was overflow: "1e999" gives
    // 1 + 999, "1e-400" gives 1 - 400. An all-zero mantissa counts as underflow.
    return seenSignificant && magnitude + exponent > 0;
}

QString shortest(double value, bool wholeWithPoint)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0.0)
        value = 0.0;  // a negative zero is shown as zero

    // Shortest round-trip digits in scientific form: "-d.ddde±XX".
    char buf[64];
    // With no precision given, to_chars writes the shortest digits that read back to the same
    // double, e.g. 1234.5 as "1.2345e+03".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const std::size_t ePos = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits;
    // The sign and the point are stripped, leaving "12345" with exponent 3.
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i) {
        if (sci[i] != '.')
            digits.push_back(sci[i]);
    }
    const int exponent = std::stoi(sci.substr(ePos + 1));

    std::string out = negative ? "-" : "";
    // Exponents from -6 to 20 are written positionally; 1e21 becomes "1e+21" and 1e-7 becomes
    // "1e-7", the exponent unpadded.
    if (exponent >= 21 || exponent < -6) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent > 0 ? "e+" : "e-";
        out += std::to_string(std::abs(exponent));
    } else if (exponent >= 0) {
        // Exponent e means e + 1 integer digits: "12345" with 3 gives "1234.5", and 5e5 is padded
        // to "500000", plus ".0" when wholeWithPoint.
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
            if (wholeWithPoint)
                out += ".0";
        } else {
            out.append(digits, 0, intDigits);
            out += '.';
            out.append(digits, intDigits);
        }
    } else {
        // There are -e - 1 zeros after "0.", so 4.2e-03 gives "0.0042".
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace

NumberInput Numbers::read(const QString &text)
{
    // Blanks only give Empty rather than NotANumber.
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty())
        return {NumberStatus::Empty, 0.0};
    const std::optional<std::string> decimal = decimalText(trimmed);
    if (!decimal)
        return {NumberStatus::NotANumber, 0.0};
    const std::string &s = *decimal;
    double value = 0.0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars flags both overflow and underflow here, and read refuses both alike.
    if (res.ec == std::errc::result_out_of_range)
        return {NumberStatus::OutOfRange, 0.0};  // beyond a double either way
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return {NumberStatus::NotANumber, 0.0};
    // "1e-10" parses but lies below the band, so it is OutOfRange as well.
    if (!carried(value))
        return {NumberStatus::OutOfRange, 0.0};
    // "-0" comes back as plain 0.0.
    return {NumberStatus::Ok, value == 0.0 ? 0.0 : value};
}

bool Numbers::carried(double value)
{
    if (!std::isfinite(value))
        return false;
    const double magnitude = std::abs(value);
    // Both bounds are inclusive, and zero of either sign is carried.
    return magnitude == 0.0 || (magnitude >= smallestMagnitude && magnitude <= largestMagnitude);
}

QString Numbers::outOfRangeMessage(const QString &piece)
{
    // nameSpan isolates the trimmed piece in its own direction, so a Latin piece keeps its order
    // inside the Persian sentence.
    return QStringLiteral("«") + nameSpan(piece.trimmed()) + QStringLiteral("» خارج از محدوده\u200cی قابل پذیرش است.");
}

QString Numbers::refusalMessage(NumberStatus status, const QString &piece)
{
    switch (status) {
    case NumberStatus::OutOfRange:
        return outOfRangeMessage(piece);
    case NumberStatus::NotANumber:
        // Trimmed here because notANumberMessage quotes its piece as given.
        return notANumberMessage(piece.trimmed());
    case NumberStatus::Ok:
    case NumberStatus::Empty:
        break;
    }
    return QString();
}

bool Numbers::shown(double value)
{
    return std::isfinite(value) && std::abs(value) <= largestShownMagnitude;
}

QString Numbers::figure(double value, int decimals, const QString &suffix)
{
    // The suffix is left off as well, so no percent sign follows the dash.
    if (!shown(value))
        return QStringLiteral("-");
    return significant(value, decimals) + suffix;
}

std::optional<double> Numbers::parse(const QString &text)
{
    const std::optional<std::string> decimal = decimalText(QStringView(text).trimmed());
    if (!decimal)
        return std::nullopt;
    const std::string &s = *decimal;
    double value = 0.0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    // Unlike read, parse keeps an underflow as a zero of the typed sign ("-1e-400" gives -0.0) and
    // refuses only overflow.
    if (res.ec == std::errc::result_out_of_range) {
        if (overflows(s))
            return std::nullopt;
        return s[0] == '-' ? -0.0 : 0.0;
    }
    // No carried band applies here, so "5e13" is accepted.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QList<double> Numbers::parseList(const QString &text)
{
    return parseList(text, nullptr);
}

QList<double> Numbers::parseList(const QString &text, QStringList *dropped)
{
    return parseList(text, dropped, nullptr);
}

QList<double> Numbers::parseList(const QString &text, QStringList *dropped, QStringList *outOfRange)
{
    QList<double> values;
    // The point is not a separator, so decimals stay inside a piece.
    const auto isSeparator = [](QChar c) {
        return c.isSpace() || c == QLatin1Char(',') || c == QChar(0x060C);
    };
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        while (start < n && isSeparator(text[start]))
            ++start;
        qsizetype end = start;
        while (end < n && !isSeparator(text[end]))
            ++end;
        // A text ending in separators leaves end equal to start, so no empty piece is read.
        if (end > start) {
            const QString piece = text.mid(start, end - start);
            // Without outOfRange the parse rules keep "1e-10"; with it, read's range rule sends
            // that piece to outOfRange.
            if (!outOfRange) {
                if (const std::optional<double> v = parse(piece))
                    values.append(*v);
                else if (dropped)
                    dropped->append(piece);
            } else {
                // A piece holds no white space, so read never returns Empty here and every other
                // refusal is NotANumber.
                const NumberInput in = read(piece);
                if (in.ok())
                    values.append(in.value);
                else if (in.status == NumberStatus::OutOfRange)
                    outOfRange->append(piece);
                else if (dropped)
                    dropped->append(piece);
            }
        }
        start = end;
    }
    return values;
}

QList<double> Numbers::carriedList(const QString &text)
{
    // The list only selects read's rules; the pieces it collects are discarded.
    QStringList outOfRange;
    return parseList(text, nullptr, &outOfRange);
}

QString Numbers::format(double value)
{
    return shortest(value, true);
}

QString Numbers::formatTrimmed(double value)
{
    return shortest(value, false);
}

QString Numbers::fixed(double value, int decimals)
{
    // NaN and infinities are written by name.
    if (!std::isfinite(value))
        return shortest(value, false);
    QString text = QString::number(value, 'f', std::max(decimals, 0));
    // A negative value rounding to zero ("-0.0004" at 3 decimals gives "-0.000") loses its minus
    // sign.
    if (text.startsWith(QLatin1Char('-'))) {
        const bool allZeros = std::all_of(text.cbegin() + 1, text.cend(), [](QChar c) {
            return c == QLatin1Char('0') || c == QLatin1Char('.');
        });
        if (allZeros)
            text.remove(0, 1);
    }
    return text;
}

namespace {

// The digits of a fixed text from its first non-zero digit on ("0.0420" -> 3, "0.00" -> 0).
int significantDigits(const QString &text)
{
    // Only ASCII digits count, skipping sign and point; a zero counts once a non-zero digit has
    // appeared.
    int count = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            continue;
        if (count > 0 || c != QLatin1Char('0'))
            ++count;
    }
    return count;
}

// Past this a value is no laboratory figure (the band of carried values ends at 10^-9); its
// shortest form still shows it as what it is.
constexpr int kMostDecimals = 15;

} // namespace

QString Numbers::significant(double value, int decimals)
{
    decimals = std::max(decimals, 0);
    QString text = fixed(value, decimals);
    // 0.0995 at 2 decimals is already "0.10", two significant digits, and is returned unchanged.
    if (!std::isfinite(value) || value == 0.0 || std::abs(value) >= 1.0 || significantDigits(text) >= 2)
        return text;
    // 1 - floor(log10|v|) decimals give two significant digits: 0.0042 has floor -3, so k is 4 and
    // the text is "0.0042".
    int k = std::max(decimals + 1, 1 - int(std::floor(std::log10(std::abs(value)))));
    // Magnitudes under about 1e-14 need more than 15 decimals and get the shortest form, such as
    // "1e-16".
    if (k > kMostDecimals)
        return shortest(value, false);
    text = fixed(value, k);
    // log10 can be a unit off next to a power of ten, and rounding can carry into a new digit
    // (0.000999999 -> "0.00100"): settle on the fewest decimals that still show two digits.
    while (k > decimals + 1 && significantDigits(text) > 2) {
        // Example: 0.000999999 at 2 decimals has floor -4, so k is 5 and "0.00100" shows three
        // digits; k 4 gives "0.0010" and the loop stops.
        const QString fewer = fixed(value, k - 1);
        if (significantDigits(fewer) < 2)
            break;
        text = fewer;
        --k;
    }
    // When the estimate gave too few decimals, one is added at a time up to 15.
    while (k < kMostDecimals && significantDigits(text) < 2)
        text = fixed(value, ++k);
    return text;
}

QString Numbers::significantAgainst(double value, double limit, int decimals)
{
    QString text = significant(value, decimals);
    if (!std::isfinite(value) || !std::isfinite(limit))
        return text;
    // A text is kept once parse reads it back on the same side of the limit (-1, 0, 1) as the
    // value.
    const auto side = [limit](double v) { return v < limit ? -1 : v > limit ? 1 : 0; };
    const int wanted = side(value);
    // For example, 2.254 against 2.25 at 2 decimals first reads "2.25", at the limit; k 3 gives
    // "2.254", above it, and that is returned. If no text matches, the shortest form is used.
    for (int k = std::max(decimals, 0) + 1; k <= kMostDecimals; ++k) {
        const std::optional<double> shown = parse(text);
        if (shown && side(*shown) == wanted)
            return text;
        text = fixed(value, k);
    }
    return shortest(value, false);
}

QString Numbers::notANumberMessage(const QString &piece)
{
    // The piece is quoted untrimmed; refusalMessage trims it first.
    return QStringLiteral("«") + nameSpan(piece) + QStringLiteral("» عدد نیست؛ عددها را با ارقام لاتین و نقطه\u200cی اعشار بنویسید.");
}

} // namespace qc
