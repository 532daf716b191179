/*
 * Checks the pure helpers behind result entry with table-driven cases: how ticked suggestions and
 * free text merge into one corrective-action string, how the recorder list and its default pick
 * are chosen, and which message and colour follow a stored result. Each case compares exact
 * output, so a changed separator, order or wording fails here.
 */
#include "features/biochemistry/panel/result_entry.h"

#include <gtest/gtest.h>

using namespace qc;

// The ticked set has no order, yet {"B","A"} must give "A؛ B" because order follows the
// suggestions. Free text is trimmed and appended last, and whitespace-only text is dropped, so
// nothing ticked plus blanks gives an empty string.
TEST(ComposeAction, TicksFollowTheSuggestionOrderAndTheFreeTextComesLast)
{
    const QStringList suggestions{"A", "B", "C"};
    struct Case {
        QSet<QString> ticked;
        QString free;
        QString expected;
    };
    const Case cases[] = {
        {{}, QStringLiteral("   "), QString()},
        {{"B", "A"}, QStringLiteral("  "), QStringLiteral("A؛ B")},
        {{"C"}, QStringLiteral("  تکرار شد "), QStringLiteral("C؛ تکرار شد")},
        {{}, QStringLiteral("x"), QStringLiteral("x")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(composeAction(tickedInOrder(suggestions, c.ticked), c.free), c.expected);
}

// The signed-in name comes first and the other active names follow without repeating it. With no
// one signed in, the first active name is chosen, and with no names at all there is no choice.
TEST(ChooseRecorders, SignedInFirstEachNameOnceAndTheRememberedNameWhenOffered)
{
    struct Case {
        std::optional<QString> signedIn;
        QStringList active;
        std::optional<QString> remembered;
        QStringList names;
        std::optional<QString> chosen;
    };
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

// Colours are compared exactly per case: a decision with its first field true gets text starting
// with the not-confirmed phrase, while a confirmed rejection and a confirmed warning each get
// their own colour and label.
TEST(OutcomeMessage, NamesTheStoredResultAndItsColour)
{
    WestgardResult reject;
    reject.verdict = QcVerdict::reject;
    reject.hits = {Westgard::h1_3s()};
    WestgardResult warning;
    warning.verdict = QcVerdict::warning;
    warning.hits = {Westgard::h1_2s()};
    // The reminder is appended only for a confirmed rejection with empty action text; the case
    // with action text shows that any text removes it.
    const QString reminder = QStringLiteral(" — اقدام اصلاحی را در پنل «قوانین نقض\u200cشده» ثبت کنید.");

    // no dialog, no message
    EXPECT_FALSE(outcomeMessage(std::nullopt, reject));

    const auto notConfirmed = outcomeMessage(ViolationDecision{true, QStringLiteral("x")}, reject);
    ASSERT_TRUE(notConfirmed);
    EXPECT_EQ(notConfirmed->color, QColor(0x60, 0x7D, 0x8B));
    EXPECT_TRUE(notConfirmed->text.startsWith(QStringLiteral("نتیجه ثبت شد ولی تأیید نشد")));

    const auto rejectNoAction = outcomeMessage(ViolationDecision{false, QString()}, reject);
    ASSERT_TRUE(rejectNoAction);
    EXPECT_EQ(rejectNoAction->text, QStringLiteral("نتیجه با تأیید شما ثبت شد: ") + reject.label() + reminder);
    EXPECT_EQ(rejectNoAction->color, QColor(0xEF, 0x44, 0x44));

    const auto rejectWithAction = outcomeMessage(ViolationDecision{false, QStringLiteral("تکرار")}, reject);
    ASSERT_TRUE(rejectWithAction);
    EXPECT_FALSE(rejectWithAction->text.contains(reminder));

    const auto warned = outcomeMessage(ViolationDecision{false, QString()}, warning);
    ASSERT_TRUE(warned);
    EXPECT_EQ(warned->text, QStringLiteral("نتیجه با تأیید شما ثبت شد: ") + warning.label());
    EXPECT_EQ(warned->color, QColor(0xF5, 0x9E, 0x0B));

    // a confirmed value whose stored entry is not in the returned series gets no message
    EXPECT_FALSE(outcomeMessage(ViolationDecision{false, QString()}, std::nullopt));
}
