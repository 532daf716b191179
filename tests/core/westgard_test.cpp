/*
 * Drives Westgard::evaluate over series of z-scores, oldest first, and checks which rules fire,
 * their order and the verdict. Rules are judged from the newest point: 1_3s or else 1_2s first,
 * then 2_2s, R_4s, 4_1s and 10x. The verdict is the worst hit: 1_2s only warns and the others
 * reject. Further tests check the hit texts built from direction words, the decisive rules and
 * label, Westgard::resolve, and suggestedActions. suggestedActions maps hits to a systematic and a
 * random group of actions.
 */
#include "core/utils/westgard.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace qc {
namespace {

// Keeps the input order, so the last value is the newest point, the one every rule is tested from.
QList<QcPoint> series(std::initializer_list<double> zs)
{
    QList<QcPoint> points;
    for (double z : zs)
        points.append(QcPoint{z});
    return points;
}

// Reduces the hits to their rule names in order, so one comparison checks both which rules fired
// and their sequence.
QStringList rulesOf(const WestgardResult &r)
{
    QStringList rules;
    for (const WestgardHit &h : r.hits)
        rules.append(h.rule);
    return rules;
}

// Direction words that the 2_2s, 4_1s and 10x hits place into their descriptions; the tests pass
// them straight to the hit factories.
const QString kAbove = QStringLiteral("بالای");
const QString kBelow = QStringLiteral("پایین");

struct Case {
    const char *name;
    QList<QcPoint> points;
    QStringList rules;  // in hit order
    // The worst verdict across the expected hits; accept when rules is empty.
    QcVerdict verdict;
};

TEST(Westgard, RulesAndThresholds)
{
    // Limits are strict: a point of exactly 3 or 2, a difference of exactly 4, or a point of
    // exactly 1 does not trigger the rule on that limit, while 3.0001 or -2.0001 does. A zero
    // breaks a 10x run, and points older than each rule's window are ignored.
    const Case cases[] = {
        {"empty", series({}), {}, QcVerdict::accept},
        {"exactly 3 is only 1_2s", series({3.0}), {"1_2s"}, QcVerdict::warning},
        {"-3 is only 1_2s", series({-3.0}), {"1_2s"}, QcVerdict::warning},
        {"beyond -3", series({-3.01}), {"1_3s"}, QcVerdict::reject},
        {"beyond 3", series({3.0001}), {"1_3s"}, QcVerdict::reject},
        {"exactly 2 is clean", series({2.0}), {}, QcVerdict::accept},
        {"just beyond -2", series({-2.0001}), {"1_2s"}, QcVerdict::warning},
        {"2_2s above", series({2.5, 2.5}), {"1_2s", "2_2s"}, QcVerdict::reject},
        {"2_2s below", series({-2.1, -2.9}), {"1_2s", "2_2s"}, QcVerdict::reject},
        {"2_2s needs the older point beyond 2", series({2.0, 2.5}), {"1_2s"}, QcVerdict::warning},
        {"2_2s needs both on one side", series({-2.5, 2.5}), {"1_2s", "R_4s"}, QcVerdict::reject},
        {"difference of exactly 4", series({-1.5, 2.5}), {"1_2s"}, QcVerdict::warning},
        {"R_4s on one side of the mean", series({-0.5, -4.6}), {"1_3s", "R_4s"}, QcVerdict::reject},
        {"difference barely beyond 4", series({2.0, -2.0001}), {"1_2s", "R_4s"}, QcVerdict::reject},
        {"1_3s and 2_2s together", series({2.5, 3.5}), {"1_3s", "2_2s"}, QcVerdict::reject},
        {"4_1s above", series({1.5, 1.2, 1.1, 1.01}), {"4_1s"}, QcVerdict::reject},
        {"4_1s below", series({-1.5, -1.2, -1.1, -1.01}), {"4_1s"}, QcVerdict::reject},
        {"4_1s not with a point exactly 1", series({1.5, 1.0, 1.1, 1.01}), {}, QcVerdict::accept},
        {"4_1s needs four points", series({1.5, 1.1, 1.01}), {}, QcVerdict::accept},
        {"4_1s only counts the last four", series({-3, 1.5, 1.2, 1.1, 1.01}), {"4_1s"}, QcVerdict::reject},
        {"10x above", series({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.5}), {"10x"}, QcVerdict::reject},
        {"10x below", series({-0.1, -0.2, -0.3, -0.4, -0.5, -0.6, -0.7, -0.8, -0.9, -0.5}), {"10x"},
         QcVerdict::reject},
        {"10x not with a zero", series({0.1, 0.2, 0.3, 0.0, 0.5, 0.6, 0.7, 0.8, 0.9, 0.5}), {}, QcVerdict::accept},
        {"10x needs ten points", series({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}), {}, QcVerdict::accept},
        {"10x only counts the last ten",
         series({-5, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.5}), {"10x"}, QcVerdict::reject},
        {"all rules at once, in their fixed order",
         series({1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 2.5, 7.0}), {"1_3s", "2_2s", "R_4s", "4_1s", "10x"},
         QcVerdict::reject},
        // An older violation does not come back for a clean newest point.
        {"older 1_3s is not repeated", series({4.0, 0.5}), {}, QcVerdict::accept},
        {"older 2_2s is not repeated", series({2.5, 2.5, 0.5}), {}, QcVerdict::accept},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const WestgardResult r = Westgard::evaluate(c.points);
        EXPECT_EQ(rulesOf(r), c.rules);
        EXPECT_EQ(r.verdict, c.verdict);
        // isClean means no hits at all, so a lone 1_2s warning is not clean.
        EXPECT_EQ(r.isClean(), c.rules.isEmpty());
    }
}

TEST(Westgard, DirectionWordsAndTexts)
{
    // {2.5, 2.5} gives 1_2s then 2_2s, so hits[1] is the 2_2s hit whose text carries kAbove.
    const WestgardResult up = Westgard::evaluate(series({2.5, 2.5}));
    ASSERT_EQ(up.hits.size(), 2);
    EXPECT_EQ(up.hits[1].description, QStringLiteral("دو نتیجه متوالی ") + kAbove + QStringLiteral(" حد ±۲ انحراف معیار"));
    EXPECT_EQ(up.hits[1].probableError, QStringLiteral("خطای سیستماتیک"));

    // All four points below -1 give only 4_1s, whose text carries kBelow.
    const WestgardResult down = Westgard::evaluate(series({-1.5, -1.2, -1.1, -1.01}));
    ASSERT_EQ(down.hits.size(), 1);
    EXPECT_EQ(down.hits[0].description, QStringLiteral("چهار نتیجه متوالی ") + kBelow + QStringLiteral(" حد ±۱ انحراف معیار"));

    EXPECT_EQ(Westgard::h10x(kBelow).description, QStringLiteral("ده نتیجه متوالی در سمت پایین میانگین"));
    EXPECT_EQ(Westgard::h10x(kAbove).verdict, QcVerdict::reject);

    const WestgardHit &single = Westgard::h1_3s();
    EXPECT_EQ(single.description, QStringLiteral("یک نتیجه خارج از حدود ±۳ انحراف معیار"));
    EXPECT_EQ(single.probableError, QStringLiteral("خطای تصادفی"));
    EXPECT_EQ(Westgard::h1_2s().description, QStringLiteral("یک نتیجه خارج از حدود ±۲ انحراف معیار (هشدار)"));
    EXPECT_EQ(Westgard::h1_2s().probableError, QStringLiteral("نیازمند بررسی"));
    EXPECT_EQ(Westgard::hR_4s().description, QStringLiteral("اختلاف دو نتیجه متوالی بیش از ۴ انحراف معیار"));
    EXPECT_EQ(Westgard::hR_4s().probableError, QStringLiteral("خطای تصادفی"));
}

TEST(Westgard, DecisiveRulesAndLabel)
{
    // decisiveRules keeps only the hits that set the verdict, so the 1_2s warning drops out once
    // 2_2s rejects; the label writes rule names with ':' in place of '_'.
    const WestgardResult twoTwo = Westgard::evaluate(series({2.5, 2.5}));
    EXPECT_EQ(twoTwo.decisiveRules(), QStringList{"2_2s"});
    EXPECT_EQ(twoTwo.label(), QStringLiteral("مردود (2:2s)"));

    const WestgardResult warning = Westgard::evaluate(series({0.0, 2.5}));
    EXPECT_EQ(warning.decisiveRules(), QStringList{"1_2s"});
    EXPECT_EQ(warning.label(), QStringLiteral("هشدار (1:2s)"));

    // {-0.5, 4.5} fires 1_3s and R_4s, a difference of 5. Both reject, so both are decisive and
    // the label joins them with an Arabic comma.
    const WestgardResult many = Westgard::evaluate(series({-0.5, 4.5}));
    EXPECT_EQ(many.decisiveRules(), (QStringList{"1_3s", "R_4s"}));
    EXPECT_EQ(many.label(), QStringLiteral("مردود (1:3s، R:4s)"));

    const WestgardResult clean = Westgard::evaluate(series({0.3}));
    EXPECT_TRUE(clean.decisiveRules().isEmpty());
    EXPECT_EQ(clean.label(), QStringLiteral("قابل قبول"));
}

TEST(Westgard, ResolveTakesTheWorstHit)
{
    // The worst verdict wins whatever the order of the hits, and an empty list accepts.
    EXPECT_EQ(Westgard::resolve({}), QcVerdict::accept);
    EXPECT_EQ(Westgard::resolve({Westgard::h1_2s()}), QcVerdict::warning);
    EXPECT_EQ(Westgard::resolve({Westgard::h1_2s(), Westgard::h2_2s(kAbove)}), QcVerdict::reject);
    EXPECT_EQ(Westgard::resolve({Westgard::h2_2s(kAbove), Westgard::h1_2s()}), QcVerdict::reject);
}

TEST(Westgard, SuggestedActions)
{
    const QStringList systematic{
        QStringLiteral("بررسی کالیبراسیون دستگاه"),
        QStringLiteral("بررسی تاریخ انقضای کیت و سرم کنترل"),
        QStringLiteral("بررسی دمای انکوباتور و شرایط نگهداری"),
        QStringLiteral("بررسی سرویس و نگهداری دستگاه"),
    };
    const QStringList random{
        QStringLiteral("تکرار کنترل با نمونه تازه"),
        QStringLiteral("بررسی حباب هوا و pipetting"),
        QStringLiteral("بررسی carry-over و لوله\u200Cها"),
    };
    // A 1_2s warning alone suggests nothing. Each group appears once however many of its hits are
    // present, and the systematic group always comes before the random one.
    EXPECT_TRUE(Westgard::suggestedActions({}).isEmpty());
    EXPECT_TRUE(Westgard::suggestedActions({Westgard::h1_2s()}).isEmpty());
    EXPECT_EQ(Westgard::suggestedActions({Westgard::h2_2s(kAbove), Westgard::hR_4s()}), systematic + random);
    // Order of the groups does not follow the order of the hits.
    EXPECT_EQ(Westgard::suggestedActions({Westgard::h1_3s(), Westgard::h10x(kBelow)}), systematic + random);
    EXPECT_EQ(Westgard::suggestedActions({Westgard::h4_1s(kAbove), Westgard::h10x(kAbove)}), systematic);
    EXPECT_EQ(Westgard::suggestedActions({Westgard::h1_3s(), Westgard::hR_4s(), Westgard::h1_2s()}), random);
}

} // namespace
} // namespace qc
