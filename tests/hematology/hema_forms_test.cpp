/*
 * Checks the JSON text the hematology forms produce and read back. Payloads store the typed field
 * texts per parameter. Summaries run the calculations over each parameter's parsed values. Writing
 * refuses non-finite numbers, stored texts can be read back, and the test types have fixed labels.
 * Field texts come from the texts helper. Summaries go through HemaForms::write and are parsed
 * again with ordered_json, so both key order and number format can be checked; parameters always
 * appear in cbcParams order.
 */
#include "features/hematology/hema_forms.h"
#include "features/hematology/hema_test_types.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qc {
namespace {

using nlohmann::ordered_json;

// Sets the text of each named parameter and leaves the rest as default-constructed (empty)
// strings. A name not found in cbcParams is skipped silently, and a repeated name keeps its last
// text.
CbcTexts texts(std::initializer_list<std::pair<const char *, QString>> filled)
{
    CbcTexts t;
    for (const auto &[name, text] : filled) {
        for (std::size_t i = 0; i < cbcParams.size(); ++i) {
            if (cbcParams[i].name == QLatin1String(name))
                t[i] = text;
        }
    }
    return t;
}

// The same WBC and RBC sheets as the calculation tests, so their summaries can be checked against
// the known tn values 1.0 and 7.483….
const CbcTexts kDay1 = texts({{"WBC", "7.2 7.5 6.9 7.1 7.4"}, {"RBC", "4.50 4.62 4.48 4.55 4.60"}});
const CbcTexts kDay2 = texts({{"WBC", "7.0 7.6 6.8 7.2 7.1"}, {"RBC", "4.41 4.50 4.43 4.47 4.52"}});

TEST(HemaForms, TBrittinPayloadByteForByte)
{
    // Compact JSON with no blanks: samples and criticalT first, then every parameter under day1
    // and day2, with an empty string for each parameter left blank.
    EXPECT_EQ(HemaForms::tBrittinPayload(TBrittinConfig::fiveSamples(), kDay1, kDay2),
              QStringLiteral(R"({"samples":5,"criticalT":2.78,)"
                             R"("day1":{"WBC":"7.2 7.5 6.9 7.1 7.4","RBC":"4.50 4.62 4.48 4.55 4.60","Hb":"",)"
                             R"("Hct":"","MCV":"","MCH":"","MCHC":"","Plt":""},)"
                             R"("day2":{"WBC":"7.0 7.6 6.8 7.2 7.1","RBC":"4.41 4.50 4.43 4.47 4.52","Hb":"",)"
                             R"("Hct":"","MCV":"","MCH":"","MCHC":"","Plt":""}})"));
    EXPECT_TRUE(HemaForms::tBrittinPayload(TBrittinConfig::tenSamples(), {}, {})
                    .startsWith(QStringLiteral(R"({"samples":10,"criticalT":2.26,"day1":{"WBC":"",)")));
    EXPECT_EQ(HemaForms::duplicatePayload({}, {}),
              QStringLiteral(R"({"run1":{"WBC":"","RBC":"","Hb":"","Hct":"","MCV":"","MCH":"","MCHC":"","Plt":""},)"
                             R"("run2":{"WBC":"","RBC":"","Hb":"","Hct":"","MCV":"","MCH":"","MCHC":"","Plt":""}})"));
    // Only the leading key is checked. The first argument lands under "values", and WBC is empty
    // there even though the second argument carries a WBC text.
    EXPECT_TRUE(HemaForms::replicatePayload(texts({{"Plt", " 1, 2 "}}), texts({{"WBC", "3.0"}}))
                    .startsWith(QStringLiteral(R"({"values":{"WBC":"",)")));
}

TEST(HemaForms, TBrittinSummaryInKeyOrder)
{
    // Parsed as ordered_json so that items() walks the keys in the order the writer emitted them.
    const QString text = HemaForms::write(HemaForms::tBrittinSummary(TBrittinConfig::fiveSamples(), kDay1, kDay2));
    const ordered_json summary = ordered_json::parse(text.toStdString());
    std::vector<std::string> names;
    for (const auto &[name, entry] : summary.items()) {
        names.push_back(name);
        std::vector<std::string> keys;
        for (const auto &[k, v] : entry.items())
            keys.push_back(k);
        // Every parameter entry carries exactly these four keys, in this order, with no count.
        EXPECT_EQ(keys, (std::vector<std::string>{"meanD", "sd", "tn", "pass"})) << name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"WBC", "RBC", "Hb", "Hct", "MCV", "MCH", "MCHC", "Plt"}));
    EXPECT_EQ(summary["WBC"]["pass"], true);
    EXPECT_NEAR(summary["WBC"]["tn"].get<double>(), 1.0, 1e-12);
    EXPECT_EQ(summary["RBC"]["pass"], false);
    EXPECT_NEAR(summary["RBC"]["tn"].get<double>(), 7.483314773547963, 1e-12);
    // An empty parameter: zeros and a pass, no count.
    EXPECT_TRUE(text.contains(QStringLiteral(R"("Plt":{"meanD":0.0,"sd":0.0,"tn":0.0,"pass":true})")));
}

TEST(HemaForms, ReplicateAndDuplicateSummaries)
{
    // A limit of 3.0 for every parameter. WBC "2, 4" (a comma also separates values) gives CV
    // 47.14 and fails; Hb gives mean 7.15, CV about 1.8, and passes.
    CbcReals limits{};
    limits.fill(3.0);
    const QString replicate = HemaForms::write(
        HemaForms::replicateSummary(texts({{"WBC", "2, 4"}, {"Hb", "7.1 7.3 7.2 7.0"}}), limits));
    // The count is an integer; reals in shortest round-trip form.
    EXPECT_TRUE(replicate.startsWith(QStringLiteral(
        R"({"WBC":{"n":2,"mean":3.0,"sd":1.4142135623730951,"cv":47.14045207910317,"pass":false},)")))
        << replicate.toStdString();
    const ordered_json r = ordered_json::parse(replicate.toStdString());
    EXPECT_EQ(r["Hb"]["n"], 4);
    EXPECT_EQ(r["Hb"]["pass"], true);

    // duplicateSummary returns JSON directly. MCV repeats the "one far pair" case (SD √17, third
    // pair flagged), and WBC, with no values, passes.
    const ordered_json d = HemaForms::duplicateSummary(texts({{"MCV", "11 21 40"}}), texts({{"MCV", "10 20 30"}}));
    EXPECT_NEAR(d["MCV"]["sd"].get<double>(), std::sqrt(17.0), 1e-12);
    EXPECT_EQ(d["MCV"]["twoSd"].get<double>(), 2 * d["MCV"]["sd"].get<double>());
    EXPECT_EQ(d["MCV"]["pass"], false);
    EXPECT_EQ(d["WBC"]["pass"], true);
}

TEST(HemaForms, SummaryRealsInTheirShortestForm)
{
    // The library's own encoder wrote this SD of the differences as 0.30550504633039133.
    const QString text = HemaForms::write(
        HemaForms::duplicateSummary(texts({{"MCH", "33.8 27.8 28.9"}}), texts({{"MCH", "33.9 27.5 29.1"}})));
    // MCH differences -0.1, 0.3, -0.2: Σd² = 0.14, SD = √(0.14 / 6) ≈ 0.15275. Matching the exact
    // digits of twoSd shows that reals are written in their shortest round-trip form.
    EXPECT_TRUE(text.contains(QStringLiteral(R"("MCH":{"sd":0.15275252316519566,"twoSd":0.3055050463303913,"pass":true})")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("WBC":{"sd":0.0,"twoSd":0.0,"pass":true})"))) << text.toStdString();
}

TEST(HemaForms, FieldTextsRoundTrip)
{
    // Non-ASCII digits, quotes, a backslash, a newline and an Arabic comma: each must be escaped
    // or kept so that parsing gives back the same text.
    const QString awkward = QStringLiteral("۱۲ \"quoted\" back\\slash\nnew line ،");
    // Plt holds two blanks, which must come back untrimmed.
    const CbcTexts run1 = texts({{"WBC", awkward}, {"Plt", QStringLiteral("  ")}});
    const QString payload = HemaForms::duplicatePayload(run1, {});
    // Non-ASCII stays itself, not \u escapes.
    EXPECT_TRUE(payload.contains(QStringLiteral("۱۲")));
    const ordered_json parsed = ordered_json::parse(payload.toStdString());
    const CbcStoredTexts back = HemaForms::fieldTexts(parsed, "run1");
    // Comparing the optional with a plain QString means each parameter, including the empty ones,
    // must read back as a present value equal to what was stored.
    for (std::size_t i = 0; i < cbcParams.size(); ++i)
        EXPECT_EQ(back[i], run1[i]);

    // Missing objects, keys and nulls read as none, other values as their JSON text.
    const ordered_json odd = ordered_json::parse(R"({"run1":{"WBC":7.5,"RBC":true,"Hb":null},"run2":"x"})");
    const CbcStoredTexts got = HemaForms::fieldTexts(odd, "run1");
    EXPECT_EQ(got[0], QStringLiteral("7.5"));
    EXPECT_EQ(got[1], QStringLiteral("true"));
    EXPECT_EQ(got[2], std::nullopt);
    EXPECT_EQ(got[7], std::nullopt);
    // A key whose value is not an object yields no text for any parameter, the same as a key that
    // is absent.
    EXPECT_EQ(HemaForms::fieldTexts(odd, "run2"), CbcStoredTexts{});
    EXPECT_EQ(HemaForms::fieldTexts(odd, "missing"), CbcStoredTexts{});
}

TEST(HemaForms, WriterRefusesNumbersJsonCannotHold)
{
    // A NaN nested inside an object is enough to make the whole write throw.
    EXPECT_THROW(HemaForms::write(ordered_json::object({{"Hct", ordered_json::object({{"meanD", NAN}})}})), JsonEncodeError);
    // Negative infinity inside an array is refused as well.
    EXPECT_THROW(HemaForms::write(ordered_json::array({1.0, ordered_json::object({{"x", -INFINITY}})})),
                 JsonEncodeError);
}

TEST(HemaForms, SummariesLeaveOutNumbersBeyondTheRange)
{
    // ±1e308 would make differences of ±2e308 (infinities) and a NaN mean: such pieces are not read.
    const ordered_json summary = HemaForms::tBrittinSummary(TBrittinConfig::fiveSamples(),
                                                            texts({{"Hct", "1e308 -1e308 40 41"}}),
                                                            texts({{"Hct", "-1e308 1e308 40 42"}}));
    EXPECT_NO_THROW(HemaForms::write(summary));
    // Once the ±1e308 pieces are dropped, 40 41 stands against 40 42. The differences are 0 and
    // -1, so meanD is -0.5 and the summary stays writable.
    EXPECT_DOUBLE_EQ(summary["Hct"]["meanD"].get<double>(), -0.5);
    // 1e300 is left out because its square in the SD would overflow; only 7 and 8 count. The
    // limits are all zero.
    const ordered_json replicate = HemaForms::replicateSummary(texts({{"WBC", "7 1e300 8"}}), CbcReals{});
    EXPECT_EQ(replicate["WBC"]["n"].get<int>(), 2);
    EXPECT_NO_THROW(HemaForms::write(replicate));
}

TEST(HemaForms, UnboundedTnOfAStoredEntry)
{
    const ordered_json summary =
        HemaForms::tBrittinSummary(TBrittinConfig::fiveSamples(), texts({{"WBC", "7 8 9"}, {"RBC", "1 2"}, {"Hb", "5 5"}}),
                                   texts({{"WBC", "6 7 8"}, {"RBC", "1 4"}, {"Hb", "5 5"}}));
    EXPECT_TRUE(HemaForms::tnUnbounded(summary["WBC"]));   // the same shift: fails with tn 0
    EXPECT_FALSE(HemaForms::tnUnbounded(summary["RBC"]));  // a spread
    EXPECT_FALSE(HemaForms::tnUnbounded(summary["Hb"]));   // no difference: passes
    EXPECT_FALSE(HemaForms::tnUnbounded(summary["Plt"]));  // empty
    // pass given as the text "false" is not the boolean false, so the entry is not treated as an
    // unbounded failure.
    EXPECT_FALSE(HemaForms::tnUnbounded(ordered_json::parse(R"({"pass":"false","tn":0})")));
}

TEST(HemaTestTypes, LabelsAndTitles)
{
    // Labels are keyed by the stored test type id, and exactly four ids exist.
    EXPECT_EQ(hemaTestTypeLabels().value(QStringLiteral("tbritin5")), QStringLiteral("T-Brittin 5"));
    EXPECT_EQ(hemaTestTypeLabels().value(QStringLiteral("tbritin10")), QStringLiteral("T-Brittin 10"));
    EXPECT_EQ(hemaTestTypeLabels().value(QStringLiteral("replicate")), QStringLiteral("Replicate"));
    EXPECT_EQ(hemaTestTypeLabels().value(QStringLiteral("duplicate")), QStringLiteral("Duplicate"));
    EXPECT_EQ(hemaTestTypeLabels().size(), 4);
    EXPECT_EQ(hemaTBrittinTitle(TBrittinConfig::fiveSamples()), QStringLiteral("T-Brittin 5"));
    EXPECT_EQ(hemaTBrittinTitle(TBrittinConfig::tenSamples()), QStringLiteral("T-Brittin 10"));
    EXPECT_EQ(hemaReplicateTitle(), QStringLiteral("Replicate CBC"));
    EXPECT_EQ(hemaDuplicateTitle(), QStringLiteral("Duplicate CBC"));
}

} // namespace
} // namespace qc
