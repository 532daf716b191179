// Reading and writing numbers typed by users and stored by the program, never through a locale.
#pragma once

#include <QList>
#include <QStringList>
#include <QString>

#include <optional>

namespace qc {

// What a typed number field holds, by the one rule every screen applies.
enum class NumberStatus {
    Ok,          // a number the program carries
    Empty,       // nothing typed (blanks only)
    NotANumber,  // text that is not a number
    OutOfRange,  // a number, but beyond what the program can carry and show
};

struct NumberInput {
    NumberStatus status = NumberStatus::Empty;
    double value = 0.0;  // meaningful only when status is Ok

    bool ok() const { return status == NumberStatus::Ok; }
};

class Numbers {
public:
    // The band of magnitudes a typed value may have: 0, or a magnitude from smallestMagnitude to
    // largestMagnitude. Every laboratory figure sits well inside it: cell counts per microlitre
    // (up to some 10^7), dilutions such as 1:2048 or 1:1e6, concentrations from a few
    // thousandths to tens of thousands, percentages, SDs of a hundredth of a unit. At the top,
    // 10^12 keeps every figure derived from such values finite and printable: the sum of squares
    // of a long series, SD, CV and Z, and a fixed-decimal text of at most 13 integer digits,
    // still exact within a double's 15 to 16 significant digits. At the bottom, 10^-9 keeps a
    // value apart from zero in every figure shown with decimals and in a ratio such as a CV,
    // while a value below it (1e-400 read as 0.0, 5e-324) could only be a typing slip.
    static constexpr double largestMagnitude = 1e12;
    static constexpr double smallestMagnitude = 1e-9;

    // A single-number field: blanks at both ends removed, then an optional sign, ASCII digits with
    // at most one decimal point (at least one digit), an optional exponent, and a finite value.
    // Empty text, Persian digits, "NaN", "Infinity" and hexadecimal are not numbers.
    static std::optional<double> parse(const QString &text);

    // A single-number field read by parse's grammar and the range rule (carried): a number whose
    // value is not carried, also one too large or too small for a double ("1e999", "1e-400"),
    // is OutOfRange; blanks only are Empty; anything else that parse refuses is NotANumber.
    static NumberInput read(const QString &text);

    // The range rule on a value: finite, and 0 or a magnitude in the band above.
    static bool carried(double value);

    // The message for a typed piece that is a number beyond what the program carries: the piece
    // quoted as notANumberMessage quotes its own, one sentence ended by its full stop.
    static QString outOfRangeMessage(const QString &piece);
    // The one message of a typed piece the program refuses, by why it refuses it (not a number,
    // out of range); empty for a piece it reads. Every field that reads a number says it so.
    static QString refusalMessage(NumberStatus status, const QString &piece);

    // A number list: split at runs of white space, commas and Arabic commas; pieces that are not
    // numbers (by parse) are dropped; the numbers keep their order.
    static QList<double> parseList(const QString &text);
    // As parseList, and appends each dropped piece (never an empty one) to dropped, in order, so
    // that a screen can say which part of the text was not read.
    static QList<double> parseList(const QString &text, QStringList *dropped);
    // As parseList with dropped, and by the range rule: a piece that is a number but not carried
    // is neither kept nor dropped but appended to outOfRange, in order, so that a screen can say
    // which part of the text is out of range apart from what it could not read. With a null
    // outOfRange it reads as parseList(text, dropped) does.
    static QList<double> parseList(const QString &text, QStringList *dropped, QStringList *outOfRange);
    // The numbers of the list that the program carries, in order; unreadable and out-of-range
    // pieces are left out (what a screen that refuses them computes from meanwhile).
    static QList<double> carriedList(const QString &text);

    // Shortest decimal text that reads back as the same double; a whole number ends in ".0"
    // (12 -> "12.0", 4.25 -> "4.25"). Very large or small magnitudes use an exponent ("1e+21", "1e-7").
    static QString format(double value);

    // As format, but a whole number has no fraction (5.0 -> "5", 2.5 -> "2.5").
    static QString formatTrimmed(double value);

    // A fixed number of decimals (a negative count counts as 0), rounding an exact tie away from
    // zero (2.25 -> "2.3"). A text that is all zeros has no minus sign ("-0.0004" -> "0.000");
    // values that are not finite are written as format writes them.
    static QString fixed(double value, int decimals);

    // As fixed, but a non-zero value below 1 in magnitude that its decimals would show as zero or
    // with fewer than two significant digits gets the decimals two significant digits need
    // (0.0042 -> "0.0042", 0.012 -> "0.012", 0.003 -> "0.0030"), so a small result, mean or SD
    // never reads as another number. Zero stays "0.00"; 0.0995 rounds to "0.10" and keeps them.
    static QString significant(double value, int decimals);

    // As significant, for a figure shown beside a limit it is judged against: where its text would
    // read on the other side of the limit than the value lies (a CV of 2.254 against 2.25 would read
    // "2.25", within), it gets the decimals that show the side (2.254); its shortest form at most.
    static QString significantAgainst(double value, double limit, int decimals);

    // A derived figure shown on a tile, in a table or a report: significant(value, decimals), or "-" when
    // the value is not finite or its magnitude is beyond largestShownMagnitude, past which a fixed
    // text would run to digits a double does not hold (figures from older stored values).
    static constexpr double largestShownMagnitude = 1e15;
    static bool shown(double value);
    // suffix (a "٪") follows a shown figure only.
    static QString figure(double value, int decimals, const QString &suffix = {});

    // The message under a field for a typed piece that is not a number: the piece quoted, kept
    // whole in its own direction inside the Persian sentence ("«x5» عدد نیست؛ …").
    static QString notANumberMessage(const QString &piece);
};

} // namespace qc
