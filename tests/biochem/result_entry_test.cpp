/*
 * Tests two helpers of result entry: composeAction, fed by tickedInOrder, builds one action text
 * from ticked suggestions and free text, and chooseRecorders builds the recorder list with the
 * name picked by default. The cases show that ticks come out in the suggestions' order, that free
 * text is trimmed and comes last after a "؛ " separator, and that whitespace alone gives an empty
 * text.
 */
#include "features/biochemistry/result_entry.h"

#include <gtest/gtest.h>

using namespace qc;

TEST(ComposeAction, TicksFollowTheSuggestionOrderAndTheFreeTextComesLast)
{
    const QStringList suggestions{"A", "B", "C"};
    struct Case {
        QSet<QString> ticked;
        QString free;
        QString expected;
    };
    // {"B", "A"} is ticked out of order yet gives "A؛ B", because tickedInOrder walks the
    // suggestion list. Blank free text adds neither a separator nor text.
    const Case cases[] = {
        {{}, QStringLiteral("   "), QString()},
        {{"B", "A"}, QStringLiteral("  "), QStringLiteral("A؛ B")},
        {{"C"}, QStringLiteral("  تکرار شد "), QStringLiteral("C؛ تکرار شد")},
        {{}, QStringLiteral("x"), QStringLiteral("x")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(composeAction(tickedInOrder(suggestions, c.ticked), c.free), c.expected);
}

TEST(ChooseRecorders, SignedInFirstEachNameOnceAndTheRememberedNameWhenOffered)
{
    struct Case {
        std::optional<QString> signedIn;
        QStringList active;
        std::optional<QString> remembered;
        QStringList names;
        std::optional<QString> chosen;
    };
    // With Sara signed in and also active, she is listed once and first, and the others keep their
    // active order. With no one signed in, the first active name is chosen. With no names at all,
    // nothing is chosen.
    const Case cases[] = {
        {QStringLiteral("Sara"), {"Ali", "Sara", "Zohre"}, std::nullopt, {"Sara", "Ali", "Zohre"}, QStringLiteral("Sara")},
        {QStringLiteral("Sara"), {"Ali", "Sara"}, QStringLiteral("Ali"), {"Sara", "Ali"}, QStringLiteral("Ali")},
        // a remembered name that is no longer offered falls back to the signed-in user
        {QStringLiteral("Sara"), {"Sara"}, QStringLiteral("Gone"), {"Sara"}, QStringLiteral("Sara")},
        {std::nullopt, {"Ali", "Zohre"}, std::nullopt, {"Ali", "Zohre"}, QStringLiteral("Ali")},
        {std::nullopt, {}, std::nullopt, {}, std::nullopt},
        // the signed-in user is listed even when the repository could not be read
        {QStringLiteral("Sara"), {}, std::nullopt, {"Sara"}, QStringLiteral("Sara")},
    };
    for (const Case &c : cases) {
        const RecorderChoice r = chooseRecorders(c.signedIn, c.active, c.remembered);
        EXPECT_EQ(r.names, c.names);
        EXPECT_EQ(r.chosen, c.chosen);
    }
}
