// Reading and writing numbers typed by users and stored by the program, never through a locale.
#pragma once

#include <QList>
#include <QStringList>
#include <QString>

#include <optional>

namespace qc {

class Numbers {
public:
    // A single-number field: blanks at both ends removed, then an optional sign, ASCII digits with
    // at most one decimal point (at least one digit), an optional exponent, and a finite value.
    // Empty text, Persian digits, "NaN", "Infinity" and hexadecimal are not numbers.
    static std::optional<double> parse(const QString &text);

    // A number list: split at runs of white space, commas and Arabic commas; pieces that are not
    // numbers (by parse) are dropped; the numbers keep their order.
    static QList<double> parseList(const QString &text);
    // As parseList, and appends each dropped piece (never an empty one) to dropped, in order, so
    // that a screen can say which part of the text was not read.
    static QList<double> parseList(const QString &text, QStringList *dropped);

    // Shortest decimal text that reads back as the same double; a whole number ends in ".0"
    // (12 -> "12.0", 4.25 -> "4.25"). Very large or small magnitudes use an exponent ("1e+21", "1e-7").
    static QString format(double value);

    // As format, but a whole number has no fraction (5.0 -> "5", 2.5 -> "2.5").
    static QString formatTrimmed(double value);

    // A fixed number of decimals (a negative count counts as 0), rounding an exact tie away from
    // zero (2.25 -> "2.3"). A text that is all zeros has no minus sign ("-0.0004" -> "0.000");
    // values that are not finite are written as format writes them.
    static QString fixed(double value, int decimals);
};

} // namespace qc
