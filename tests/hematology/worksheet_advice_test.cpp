// The advice on a worksheet speaks only of the parameters the sheet judged: one with too few values
// or an unreadable value is named as left out, never counted among "all parameters". A stored sheet
// gets the same advice from its payload as it had on screen.

#include "features/hematology/hema_test_types.h"
#include "features/hematology/worksheet_tab_state.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace qc {
namespace {

using nlohmann::ordered_json;

const QString kAll = QStringLiteral("همه\u200cی پارامترها");
const QString kEmpty = QStringLiteral("داده\u200cای برای تحلیل ثبت نشده است.");

std::size_t at(const char *name)
{
    for (std::size_t i = 0; i < cbcParams.size(); ++i)
        if (cbcParams[i].name == QLatin1String(name))
            return i;
    ADD_FAILURE() << name;
    return 0;
}

struct Sheet {
    CbcTexts first, second;
    Sheet &set(const char *name, const QString &a, const QString &b)
    {
        first[at(name)] = a;
        second[at(name)] = b;
        return *this;
    }
    // The same pair of texts for every parameter.
    static Sheet all(const QString &a, const QString &b)
    {
        Sheet s;
        s.first.fill(a);
        s.second.fill(b);
        return s;
    }
};

const QString kDay1 = QStringLiteral("7.2 7.5 6.9 7.1 7.4");
const QString kDay2 = QStringLiteral("7.0 7.6 6.8 7.2 7.1");  // tn 1.000: passes

std::unique_ptr<WorksheetTabState> tBrittin5()
{
    return std::make_unique<TBrittinTabState>(TBrittinConfig::fiveSamples(), hemaTestType::tBrittin5);
}

QString storedPayload(const WorksheetTabState &s, const Sheet &sheet)
{
    return s.payload(sheet.first, sheet.second);
}

} // namespace

TEST(WorksheetAdvice, NamesTheParametersItJudgedAndThoseLeftOut)
{
    struct Case {
        const char *what;
        std::function<std::unique_ptr<WorksheetTabState>()> make;
        Sheet sheet;
        QStringList judged, leftOut;  // names the analysis holds; none when it speaks of all or of nothing
        bool saysAll;
    };
    const Case cases[] = {
        {"T-Brittin, every parameter passing", tBrittin5, Sheet::all(kDay1, kDay2), {}, {}, true},
        {"T-Brittin, one parameter empty", tBrittin5, Sheet::all(kDay1, kDay2).set("RBC", "", ""), {"WBC", "Hb"},
         {"RBC"}, false},
        {"T-Brittin, one parameter with a single pair", tBrittin5, Sheet::all(kDay1, kDay2).set("Hct", "7", "7.1"),
         {"WBC"}, {"Hct"}, false},
        {"T-Brittin, one parameter unreadable", tBrittin5, Sheet::all(kDay1, kDay2).set("MCV", kDay1 + " x", kDay2),
         {"WBC"}, {"MCV"}, false},
        {"T-Brittin, only WBC typed", tBrittin5, Sheet().set("WBC", kDay1, kDay2), {"WBC"},
         {"RBC", "Hb", "Hct", "MCV", "MCH", "MCHC", "Plt"}, false},
        {"T-Brittin, nothing typed", tBrittin5, Sheet(), {}, {}, false},
        {"duplicate, one parameter empty", [] { return std::make_unique<DuplicateCbcTabState>(); },
         Sheet::all("5 6", "5.1 6.1").set("Plt", "", ""), {"WBC", "MCHC"}, {"Plt"}, false},
        {"duplicate, every parameter", [] { return std::make_unique<DuplicateCbcTabState>(); },
         Sheet::all("5 6", "5.1 6.1"), {}, {}, true},
        {"duplicate, nothing typed", [] { return std::make_unique<DuplicateCbcTabState>(); }, Sheet(), {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<WorksheetTabState> state = c.make();
        const HemaAdvice advice = state->advice(c.sheet.first, c.sheet.second);
        EXPECT_EQ(advice.analysis.contains(kAll), c.saysAll) << advice.analysis.toStdString();
        if (c.judged.isEmpty() && !c.saysAll) {
            EXPECT_EQ(advice.analysis, kEmpty);
        }
        for (const QString &name : c.judged + c.leftOut)
            EXPECT_TRUE(advice.analysis.contains(name)) << name.toStdString() << ": " << advice.analysis.toStdString();
        if (!c.leftOut.isEmpty()) {
            EXPECT_TRUE(advice.analysis.endsWith(QStringLiteral(" ارزیابی نشد، چون مقادیر کافی یا خوانا ندارد.")));
        }

        // The stored sheet (its payload and its summary) is advised as it was shown, though its
        // summary alone holds every parameter, the empty ones as passing.
        const ordered_json stored = state->summary(c.sheet.first, c.sheet.second);
        const HemaAdvice again =
            WorksheetTabState::storedAdvice(state->testType(), storedPayload(*state, c.sheet), stored);
        EXPECT_EQ(again.analysis, advice.analysis);
        EXPECT_EQ(again.actions, advice.actions);
        EXPECT_TRUE(HemaRecommendations::forType(state->testType(), stored).analysis.contains(kAll));
    }
}

// A stored sheet whose payload does not hold its texts keeps the advice on its whole summary.
TEST(WorksheetAdvice, AStoredSheetWithoutItsTextsIsAdvisedOnItsSummary)
{
    const ordered_json summary = ordered_json::parse(R"({"WBC":{"pass":true},"RBC":{"pass":true}})");
    const HemaAdvice whole = HemaRecommendations::forType(hemaTestType::tBrittin5, summary);
    for (const char *payload : {"", "{broken", "[]", R"({"samples":5})", R"({"day1":"x"})"})
        EXPECT_EQ(WorksheetTabState::storedAdvice(hemaTestType::tBrittin5, QString::fromLatin1(payload), summary).analysis,
                  whole.analysis)
            << payload;
    EXPECT_EQ(WorksheetTabState::storedAdvice(QStringLiteral("other"), QStringLiteral(R"({"day1":{},"day2":{}})"), summary)
                  .analysis,
              whole.analysis);
}

} // namespace qc
