// The one writer of the program's stored JSON forms: compact (no blanks between tokens), keys in
// the order the value holds them, non-ASCII characters as themselves, and every real in the
// shortest digits that read back to the same double.
#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <stdexcept>
#include <string>

namespace qc {

// The writer met a number that JSON cannot hold (NaN or an infinity); nothing is written.
class JsonEncodeError : public std::invalid_argument {
public:
    JsonEncodeError();
};

class JsonText {
public:
    // Throws JsonEncodeError for a NaN or an infinity anywhere in the value (the library's own
    // encoder would write null for it), and the library's error for text that is not UTF-8.
    static QString write(const nlohmann::ordered_json &value);

    // A finite real as the writer writes it: the shortest round-trip digits of std::to_chars,
    // laid out as the JSON library lays out a real: a whole number ends in ".0" ("12.0"), and a
    // magnitude of 1e15 and above or below 1e-4 takes an exponent of at least two digits
    // ("1e+15", "2.5e-05").
    static std::string real(double value);
};

} // namespace qc
