/*
 * Serialises JSON to compact text with a fixed number format. append walks objects in insertion
 * order and walks arrays recursively. It sends every floating-point number through JsonText::real
 * and leaves keys and all other scalars to the library's strict compact dump. Any NaN or infinity,
 * at any depth, throws JsonEncodeError before write returns.
 */
#include "core/utils/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace qc {

namespace {

using Json = nlohmann::ordered_json;

// Magnitudes written without an exponent, as the JSON library writes them: the decimal point
// falls after at most 15 digits, and at most 3 zeros follow "0." (from 1e-4 up to below 1e15).
constexpr int kMinExp = -4;
constexpr int kMaxExp = 15;

void append(std::string &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            // Wrapping the key in a Json value lets the library quote and escape it.
            out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::strict);
            out += ':';
            append(out, it.value());
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json &item : value) {
            if (!first)
                out += ',';
            first = false;
            append(out, item);
        }
        out += ']';
        return;
    }
    case Json::value_t::number_float: {
        const double v = value.get<double>();
        if (!std::isfinite(v))
            throw JsonEncodeError();
        out += JsonText::real(v);
        return;
    }
    default:
        // An indent of -1 gives no whitespace, and ensure_ascii false writes non-ASCII characters
        // as they are.
        out += value.dump(-1, ' ', false, Json::error_handler_t::strict);
        return;
    }
}

} // namespace

JsonEncodeError::JsonEncodeError() : std::invalid_argument("a number that JSON cannot hold (NaN or infinity)") {}

std::string JsonText::real(double value)
{
    if (!std::isfinite(value))
        throw JsonEncodeError();
    std::string out;
    // The sign is split off first, so -0.0 becomes "-0.0" and negative numbers share the positive
    // path.
    if (std::signbit(value)) {
        out += '-';
        value = -value;
    }
    if (value == 0.0)
        return out + "0.0";

    // Shortest scientific form: d[.ddd]e±XX.
    char buf[64];
    // Scientific form without a precision is the shortest form that round-trips, so digits holds
    // only significant digits.
    const std::to_chars_result res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (sci[i] != '.')
            digits += sci[i];
    }
    const int exponent = std::atoi(sci.c_str() + e + 1);
    const int k = int(digits.size());
    const int n = exponent + 1;  // where the decimal point falls, counted from the first digit

    // Whole numbers: 100 is "1e+02", with digits "1" and n = 3, which gives "100.0".
    if (k <= n && n <= kMaxExp)
        return out + digits + std::string(std::size_t(n - k), '0') + ".0";
    // Point inside the digits: 1.5 has digits "15" and n = 1, which gives "1.5".
    if (0 < n && n <= kMaxExp)
        return out + digits.substr(0, std::size_t(n)) + '.' + digits.substr(std::size_t(n));
    // Small magnitudes: 0.00123 has digits "123" and n = -2, which gives "0.00123".
    if (kMinExp < n && n <= 0)
        return out + "0." + std::string(std::size_t(-n), '0') + digits;

    // Outside the range the exponent has at least two digits: 1e20 gives "1e+20", and 1.5e-7 gives
    // "1.5e-07".
    out += digits.substr(0, 1);
    if (k > 1)
        out += '.' + digits.substr(1);
    const int shown = n - 1;
    out += shown < 0 ? "e-" : "e+";
    const int magnitude = std::abs(shown);
    if (magnitude < 10)
        out += '0';
    out += std::to_string(magnitude);
    return out;
}

QString JsonText::write(const nlohmann::ordered_json &value)
{
    std::string out;
    append(out, value);
    return QString::fromStdString(out);
}

} // namespace qc
