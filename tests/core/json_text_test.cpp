/*
 * Checks that JsonText writes doubles in their shortest digits that read back exactly, while
 * keeping the library's layout for whole numbers and exponents. It also checks that whole
 * documents are written compactly with keys in insertion order, and that values JSON cannot hold
 * are refused. Each real text is parsed back with nlohmann::ordered_json and compared exactly,
 * including the sign of zero. The two entry points refuse non-finite values with different
 * exceptions: write throws JsonEncodeError and real throws std::invalid_argument.
 */
#include "core/utils/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qc {
namespace {

using Json = nlohmann::ordered_json;

TEST(JsonText, RealsInTheirShortestDigitsAndTheLibrarysLayout)
{
    struct Case {
        double value;
        const char *text;
    };
    // Each text is the exact expected output; the groups cover digit count, the switch to exponent
    // form at 1e15 and below 1e-4, and the double extremes.
    const Case cases[] = {
        // The library's own encoder writes one digit too many for these.
        {0.3055050463303913, "0.3055050463303913"},
        {0.002998718704506368, "0.002998718704506368"},
        {3.019385854242721e16, "3.019385854242721e+16"},
        {6.284296195271325e218, "6.284296195271325e+218"},
        {-1.281215707738932e-278, "-1.281215707738932e-278"},
        // Whole numbers end in ".0"; 15 digits before the point at most.
        {12.0, "12.0"},
        {100.0, "100.0"},
        {999999999999999.0, "999999999999999.0"},
        {123456789012345.6, "123456789012345.6"},
        {1e15, "1e+15"},
        {2.5e15, "2.5e+15"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-2.5, "-2.5"},
        {4.25, "4.25"},
        {2.78, "2.78"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        // From 1e-4 without an exponent, below it with one of at least two digits.
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1e-05"},
        {1.25e-7, "1.25e-07"},
        {1e100, "1e+100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const Case &c : cases) {
        const std::string text = JsonText::real(c.value);
        EXPECT_EQ(text, c.text) << c.text;
        // Parsing back checks that the text is valid JSON read as a float and not an integer,
        // which is why whole numbers must keep their ".0".
        const Json back = Json::parse(text);
        ASSERT_TRUE(back.is_number_float()) << c.text;
        EXPECT_EQ(back.get<double>(), c.value) << c.text;
        // The sign is checked separately because -0.0 == 0.0, so the equality above would pass for
        // a lost minus sign.
        EXPECT_EQ(std::signbit(back.get<double>()), std::signbit(c.value)) << c.text;
    }
}

TEST(JsonText, CompactFormInKeyOrder)
{
    // The input's sd has one digit too many and must come back in its shortest digits, with keys
    // unsorted and the empty object and array kept as {} and [].
    const Json value = Json::parse(R"({"z":1,"a":[true,null,"ش \"q\""],"sd":0.30550504633039133,"m":{"n":-0.0,"k":2.0},"e":{},"l":[]})");
    EXPECT_EQ(JsonText::write(value),
              QStringLiteral(R"({"z":1,"a":[true,null,"ش \"q\""],"sd":0.3055050463303913,"m":{"n":-0.0,"k":2.0},"e":{},"l":[]})"));
    EXPECT_EQ(JsonText::write(Json(0.3055050463303913)), QStringLiteral("0.3055050463303913"));
    EXPECT_EQ(JsonText::write(Json(-7)), QStringLiteral("-7"));
}

TEST(JsonText, RefusesWhatJsonCannotHold)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
        // The bad value sits in an array inside an object, so the writer must reject it when it is
        // nested, not only at the top level.
        EXPECT_THROW(JsonText::write(Json::object({{"a", 1.0}, {"b", Json::array({bad})}})), JsonEncodeError);
        EXPECT_THROW(JsonText::real(bad), std::invalid_argument);
    }
    // Text that is not UTF-8 is refused as the library refuses it.
    EXPECT_THROW(JsonText::write(Json("\xff")), nlohmann::json::type_error);
}

} // namespace
} // namespace qc
