/*
 * Checks the QC verdict and lot status enums and the Westgard rule label helper. It covers verdict
 * ordering, name round trips, strict parsing with a fixed fallback, and the Persian display
 * labels. Each enum has a companion X namespace or class that converts between the value, its
 * stored name and its label.
 */
#include "core/constants/lot_status.h"
#include "core/constants/qc_verdict.h"
#include "core/constants/westgard_rules.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(QcVerdict, SeverityOrderIsAcceptWarningReject)
{
    // Verdicts order by severity from accept to reject, and reject's underlying value is 2.
    EXPECT_LT(QcVerdict::accept, QcVerdict::warning);
    EXPECT_LT(QcVerdict::warning, QcVerdict::reject);
    EXPECT_EQ(static_cast<int>(QcVerdict::reject), 2);
}

TEST(QcVerdict, NamesRoundTripAndUnknownTextIsAccept)
{
    for (QcVerdict v : {QcVerdict::accept, QcVerdict::warning, QcVerdict::reject})
        EXPECT_EQ(QcVerdictX::fromName(QcVerdictX::name(v)), v);
    // Stored names are lowercase.
    EXPECT_EQ(QcVerdictX::name(QcVerdict::reject), QStringLiteral("reject"));
    // fromName matches exactly: differing case, a leading blank, a suffix or empty text all give
    // accept.
    for (const char *text : {"Reject", "", " reject", "WARNING", "rejected"})
        EXPECT_EQ(QcVerdictX::fromName(QString::fromUtf8(text)), QcVerdict::accept) << text;
}

TEST(QcVerdict, LabelWithRules)
{
    struct Case {
        QcVerdict verdict;
        QStringList codes;
        QString expected;
    };
    // Codes pass through westgardRuleLabel and repeats are dropped in first-seen order. They are
    // joined with a Persian comma inside parentheses. Accept never lists codes, and an empty list
    // gives the bare word.
    const Case cases[] = {
        {QcVerdict::reject, {"1_3s", "R_4s", "1_3s"}, QStringLiteral("مردود (1:3s، R:4s)")},
        {QcVerdict::warning, {"1_2s"}, QStringLiteral("هشدار (1:2s)")},
        {QcVerdict::accept, {"1_2s"}, QStringLiteral("قابل قبول")},
        {QcVerdict::reject, {}, QStringLiteral("مردود")},
        {QcVerdict::warning, {}, QStringLiteral("هشدار")},
        {QcVerdict::reject, {"10x", "4_1s"}, QStringLiteral("مردود (10x، 4:1s)")},
        // Two codes with the same display form are shown once.
        {QcVerdict::reject, {"2_2s", "2:2s"}, QStringLiteral("مردود (2:2s)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QcVerdictX::labelWithRules(c.verdict, c.codes), c.expected) << c.codes.join(',').toStdString();
}

// fromDb accepts only the exact lowercase names and maps anything else, including empty text, to
// building.
TEST(LotStatus, FromDbKnowsOnlyExactNames)
{
    struct Case {
        const char *text;
        LotStatus expected;
    };
    const Case cases[] = {
        {"building", LotStatus::building}, {"active", LotStatus::active},
        {"archived", LotStatus::archived}, {"expired", LotStatus::expired},
        {"ARCHIVED", LotStatus::building}, {"Active", LotStatus::building},
        {"", LotStatus::building},         {"deleted", LotStatus::building},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LotStatusX::fromDb(QString::fromUtf8(c.text)), c.expected) << c.text;
    // Every status survives name() followed by fromDb().
    for (LotStatus s : {LotStatus::building, LotStatus::active, LotStatus::archived, LotStatus::expired})
        EXPECT_EQ(LotStatusX::fromDb(LotStatusX::name(s)), s);
}

TEST(LotStatus, Labels)
{
    EXPECT_EQ(LotStatusX::label(LotStatus::building), QStringLiteral("در حال ساخت پروفایل"));
    EXPECT_EQ(LotStatusX::label(LotStatus::active), QStringLiteral("فعال"));
    EXPECT_EQ(LotStatusX::label(LotStatus::archived), QStringLiteral("آرشیو"));
    EXPECT_EQ(LotStatusX::label(LotStatus::expired), QStringLiteral("منقضی"));
}

// Every underscore becomes a colon, codes without one pass unchanged, and empty input gives an
// empty QString.
TEST(WestgardRuleLabel, UnderscoresBecomeColons)
{
    EXPECT_EQ(westgardRuleLabel("1_3s"), QStringLiteral("1:3s"));
    EXPECT_EQ(westgardRuleLabel("R_4s"), QStringLiteral("R:4s"));
    EXPECT_EQ(westgardRuleLabel("10x"), QStringLiteral("10x"));
    EXPECT_EQ(westgardRuleLabel("a_b_c"), QStringLiteral("a:b:c"));
    EXPECT_EQ(westgardRuleLabel(""), QString());
}

} // namespace
} // namespace qc
