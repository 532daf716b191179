/*
 * Tests the repeatability tool from several sides: the tiles and badges a shown tab builds from
 * typed data, the static calc and reportFor verdicts at edge limits, the refusal of unreadable or
 * out-of-range values, and the per-test memory of CV limits kept as one JSON setting in the
 * database. The fixture opens a shown tab and waits until that memory has been read, because
 * several tests depend on the read having finished. Helpers read a tile by its "kv:" object name,
 * list only the visible badges, and read the stored setting through runSync.
 */
#include "core/utils/text.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "core/utils/numbers.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/tool_pieces.h"
#include "support/ui_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>

using namespace qc;
using namespace qc::test;

namespace {

class Repeatability : public ::testing::Test {
protected:
    // Fails the expectation, but still returns the tab, if the CV memory is not loaded within
    // waitUntil's time; the tab is owned by the fixture so it outlives the call.
    RepeatabilityTab *open()
    {
        tab = std::make_unique<RepeatabilityTab>();
        tab->resize(1300, 900);
        tab->show();
        EXPECT_TRUE(waitUntil([&] { return tab->state().cvMapLoaded(); }));
        return tab.get();
    }
    RepeatabilityTabState &state() { return tab->state(); }
    // Types key by key after focusing the edit, so each keystroke triggers a rebuild as a user's
    // typing does, unlike setText, which sets the whole text at once.
    void typeData(const QString &text)
    {
        state().dataController()->edit()->setFocus();
        QTest::keyClicks(state().dataController()->edit(), text);
    }
    QString tile(const QString &label) const
    {
        auto *t = tab->findChild<QWidget *>(QStringLiteral("kv:") + label);
        if (!t || !t->isVisibleTo(tab.get()))
            return QStringLiteral("<none>");
        return withoutDirectionMarks(t->findChild<QLabel *>(QStringLiteral("value"))->text());
    }
    // Only badges visible to the tab are counted, so hidden ones left in the widget tree are
    // skipped.
    QList<StatusBadge *> badges() const
    {
        QList<StatusBadge *> shown;
        for (StatusBadge *b : tab->findChildren<StatusBadge *>()) {
            if (b->isVisibleTo(tab.get()))
                shown << b;
        }
        return shown;
    }
    // runSync waits for the database job, so the reading reflects any write queued before it on
    // the same worker.
    std::optional<QString> stored() { return runSync(f.db().getSetting(RepeatabilityTabState::settingsKey())); }

    // Declared before tab, so the tab is destroyed first and the fixture outlives it.
    UiFixture f;
    std::unique_ptr<RepeatabilityTab> tab;
};

} // namespace

TEST_F(Repeatability, TypedRunShowsItsTilesAndBadges)
{
    open();
    // The limit is typed first, so every rebuild during the data typing is judged against 3.
    QTest::keyClicks(state().cvController()->edit(), "3");
    typeData("26 26 27 26 25 27 26 28 26 25");
    EXPECT_EQ(tile("N"), "10");
    // The ten values sum to 262, so the mean is 26.2; the sample SD 0.9189 over 26.2 gives the CV
    // of 3.507.
    EXPECT_EQ(tile("Mean"), "26.200");
    EXPECT_EQ(tile("SD"), "0.9189");
    EXPECT_EQ(tile("CV%"), QStringLiteral("3.507٪"));
    EXPECT_EQ(tile("Min"), "25.00");
    EXPECT_EQ(tile("Max"), "28.00");
    // Ten values: the result is not valid, and that is the one verdict shown.
    const QList<StatusBadge *> shown = badges();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->label(), QStringLiteral("کمتر از 20 داده (10/20) — نتیجه معتبر نیست"));
    EXPECT_EQ(shown[0]->color(), QColor(0xF5, 0x9E, 0x0B));
    // Typing went on in the data field: each edit rebuilt the results, not the field.
    // (The window's focus child: whether the window itself is active depends on the other tests.)
    EXPECT_EQ(tab->focusWidget(), state().dataController()->edit());
    // 29 is the length of the typed text (ten two-digit values and nine spaces), so the cursor
    // stayed at the end through every rebuild.
    EXPECT_EQ(state().dataController()->edit()->textCursor().position(), 29);
}

TEST_F(Repeatability, TooFewValuesAreNotValidWhateverTheLimitSays)
{
    const QString ten = QStringLiteral("26 26 27 26 25 27 26 28 26 25");
    // The same ten values twice keep the mean at 26.2 but divide by 19 instead of 9, so the SD
    // falls to about 0.894 and the CV to 3.41 instead of 3.51.
    const QString twenty = ten + QStringLiteral(" ") + ten;
    const QString amber = QStringLiteral("کمتر از 20 داده (10/20) — نتیجه معتبر نیست");
    struct Case {
        const char *what;
        QString data, cv;
        QStringList badges;
        // With ten values the limit comparison is still kept, true or false, beside notValid; it
        // is nullopt only when no limit is given.
        std::optional<bool> storedAccepted;  // what the saved summary keeps
        std::optional<QString> notValid;
        QString verdict;
    };
    const Case cases[] = {
        {"ten within the limit", ten, "5", {amber}, true, QStringLiteral("کمتر از 20 داده (10/20)"),
         QStringLiteral("CV برابر 3.51% و در حد مجاز است")},
        {"ten above the limit", ten, "3", {amber}, false, QStringLiteral("کمتر از 20 داده (10/20)"),
         QStringLiteral("CV برابر 3.51% و بیشتر از حد مجاز است")},
        {"ten without a limit", ten, "", {amber}, std::nullopt, QStringLiteral("کمتر از 20 داده (10/20)"), QString()},
        {"twenty within the limit", twenty, "5", {QStringLiteral("دقت قابل قبول")}, true, std::nullopt,
         QStringLiteral("دقت قابل قبول — CV برابر 3.41% و در حد مجاز است")},
    };
    open();
    for (const Case &c : cases) {
        // The limit is set before the data in each case, so the case replaces the previous case's
        // state in the same tab.
        state().cvController()->setText(c.cv);
        state().dataController()->setText(c.data);
        QStringList labels;
        for (StatusBadge *b : badges())
            labels << b->label();
        EXPECT_EQ(labels, c.badges) << c.what;
        const std::optional<ToolReport> report = state().buildReport();
        ASSERT_TRUE(report) << c.what;
        EXPECT_EQ(report->accepted, c.storedAccepted) << c.what;
        EXPECT_EQ(report->notValid, c.notValid) << c.what;
        EXPECT_EQ(report->verdict.value_or(QString()), c.verdict) << c.what;
        // The records list reads the same from the stored inputs.
        EXPECT_EQ(state().notValidReason(state().payload()), c.notValid) << c.what;
    }
}

TEST_F(Repeatability, Verdicts)
{
    struct Case {
        const char *data;
        const char *cv;
        std::optional<bool> accepted;
        bool cvMessage;
    };
    // For 2 and 4 the mean is 3 and the sample SD √2, so the CV is 47.1405; a limit equal to it
    // accepts and 47.14 refuses. Letters, zero and a negative limit give a message; blanks give
    // neither message nor verdict. "-2 -4" has CV −47.14: limit 5 refuses and 50 accepts.
    const Case cases[] = {
        {"2 4", "47.14045207910317", true, false},  // CV equal to the limit
        {"2 4", "47.14", false, false},
        {"2 4", "abc", std::nullopt, true},
        {"2 4", "0", std::nullopt, true},
        {"2 4", "-5", std::nullopt, true},
        {"2 4", "  ", std::nullopt, false},
        {"-2 -4", "5", false, false},    // a negative mean: the size of the CV is judged
        {"-2 -4", "50", true, false},
        {"-1 1", "5", false, false},     // mean 0 with a spread
        {"0 0 0", "5", true, false},     // no spread at all
    };
    for (const Case &c : cases) {
        const RepeatabilityResult r = RepeatabilityTabState::calc(c.data, c.cv);
        EXPECT_EQ(r.accepted, c.accepted) << c.data << " / " << c.cv;
        // Either the not-above-zero flag or a non-empty message counts as a limit message.
        EXPECT_EQ(r.cvNotAboveZero || !r.cvMessage.isEmpty(), c.cvMessage) << c.data << " / " << c.cv;
    }
    // The CV is shown as computed, sign included.
    EXPECT_NEAR(RepeatabilityTabState::calc("-2 -4", "5").stats.cv, -47.1405, 1e-4);
}

TEST_F(Repeatability, TooLittleOrOutOfRangeDataShowsNoResults)
{
    open();
    // A single value shows no results card.
    typeData("26");
    EXPECT_FALSE(tab->findChild<QWidget *>("resultsCard"));
    // The two readable values still give results, and both unreadable pieces are quoted in the
    // order they appear.
    state().dataController()->setText("26 x 27 ۲۸");
    EXPECT_EQ(tile("N"), "2");
    EXPECT_EQ(state().dataController()->error(), toolText::unreadablePieces({"x", "۲۸"}));
    // With every value out of range no N tile is shown; the message quotes the first and counts
    // the other two.
    state().dataController()->setText("1e308 1e308 1e308");
    EXPECT_EQ(tile("N"), QStringLiteral("<none>"));
    // The value is quoted as an unreadable one is, and a sentence ends with its full stop.
    EXPECT_EQ(withoutDirectionMarks(state().dataController()->error()),
              QStringLiteral("«1e308» و 2 مقدار دیگر خارج از محدوده\u200cی قابل پذیرش\u200cاند."));
    // Even with two readable values left, one out-of-range piece leaves calc with no results.
    state().dataController()->setText("26 1e300 27");
    EXPECT_EQ(withoutDirectionMarks(state().dataController()->error()),
              QStringLiteral("«1e300» خارج از محدوده\u200cی قابل پذیرش است."));
    EXPECT_FALSE(state().calc().hasResults());
    QTest::keyClicks(state().cvController()->edit(), "abc");
    EXPECT_EQ(state().cvController()->error(), Numbers::notANumberMessage("abc"));
    state().cvController()->setText("0");
    EXPECT_EQ(state().cvController()->error(), QStringLiteral("CV مجاز باید عددی بزرگ‌تر از صفر باشد"));
}

TEST_F(Repeatability, EqualValuesHaveZeroZ)
{
    // No limit is given; with an SD of zero every z-score comes out 0 rather than a division by
    // zero.
    const RepeatabilityResult r = RepeatabilityTabState::calc("5 5 5", "");
    EXPECT_EQ(r.stats.sd, 0.0);
    EXPECT_EQ(r.zScores(), (QList<double>{0, 0, 0}));
}

TEST_F(Repeatability, RememberedLimitFillsOnlyAnEmptyField)
{
    // The entry whose value is not a number is dropped when the memory is read, and "GLUCOSE"
    // still finds "glucose", so the test name is matched without regard to case.
    runSync(f.db().setSetting(RepeatabilityTabState::settingsKey(), R"({"glucose":5.0,"alt":"x"})"));
    open();
    EXPECT_FALSE(state().cvMap().contains("alt"));  // not a number
    QTest::keyClicks(state().testField()->edit(), "GLUCOSE");
    EXPECT_EQ(state().cvController()->text(), "5");

    // A limit already in the field is not replaced when the test name is typed.
    state().testField()->edit()->clear();
    state().cvController()->setText("7");
    QTest::keyClicks(state().testField()->edit(), "Glucose");
    EXPECT_EQ(state().cvController()->text(), "7");
}

TEST_F(Repeatability, OnlyTheUsersEditsWriteTheMemory)
{
    runSync(f.db().setSetting(RepeatabilityTabState::settingsKey(), R"({"glucose":5.0})"));
    open();
    // What loading a record does: the fields set from code, the CV first.
    state().applyPayload({{"data", "1 2 3"}, {"cv", "9"}});
    state().testField()->setText("Other");
    state().applyPayload({{"data", "1 2 3"}, {"cv", ""}});
    state().testField()->setText("Glucose");
    EXPECT_EQ(state().cvController()->text(), QString());
    // A job after any write that might have been started.
    EXPECT_EQ(stored(), QStringLiteral(R"({"glucose":5.0})"));

    // Only this typed edit rewrites the memory; the stored text writes the value as 3.0.
    state().cvController()->edit()->clear();
    QTest::keyClicks(state().cvController()->edit(), "3");
    EXPECT_EQ(stored(), QStringLiteral(R"({"glucose":3.0})"));
}

// The memory keeps a limit only as the verdict reads it: one the range rule refuses is neither
// stored when typed nor filled in from an older memory.
TEST_F(Repeatability, ALimitTheVerdictRefusesIsNotRemembered)
{
    // 1e13 is dropped on reading because the range rule refuses it, so typing "ALT" fills nothing.
    runSync(f.db().setSetting(RepeatabilityTabState::settingsKey(), R"({"glucose":5.0,"alt":1e13})"));
    open();
    EXPECT_FALSE(state().cvMap().contains("alt"));
    QTest::keyClicks(state().testField()->edit(), "ALT");
    EXPECT_EQ(state().cvController()->text(), QString());

    // Pasted whole, so that no shorter text on the way is a limit of its own.
    auto paste = [&](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        QLineEdit *edit = state().cvController()->edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), text);
    };
    state().testField()->setText("Chol");
    // Too large, underflowing to zero, and zero: each leaves calc without a limit and writes
    // nothing, so the stored text still holds the old refused entry although the map does not.
    for (const char *refused : {"1e13", "1e-400", "0"}) {
        SCOPED_TRACE(refused);
        paste(QString::fromLatin1(refused));
        EXPECT_FALSE(state().calc().limit);
        EXPECT_EQ(stored(), QStringLiteral(R"({"glucose":5.0,"alt":1e13})"));
        EXPECT_FALSE(state().cvMap().contains("chol"));
    }
    // An accepted limit writes the whole map, which replaces the stored text and so drops the
    // refused entry; 1e2 is stored as 100.0.
    paste(QStringLiteral("1e2"));
    EXPECT_EQ(stored(), QStringLiteral(R"({"glucose":5.0,"chol":100.0})"));
}

TEST_F(Repeatability, ALimitTypedBeforeTheMemoryIsReadKeepsTheOtherTests)
{
    runSync(f.db().setSetting(RepeatabilityTabState::settingsKey(), R"({"glucose":5.0,"alt":4.0})"));
    // The worker is busy with a job that waits: the tab's read waits behind it.
    std::atomic<bool> release = false;
    // This job occupies the database worker, polling every 2 ms until released, so the tab's read
    // of the memory queues behind it.
    DatabaseJob<void> held = f.db().run([&release](sqlite::Connection &) {
        while (!release)
            QThread::msleep(2);
    });
    tab = std::make_unique<RepeatabilityTab>();
    tab->show();
    QTest::keyClicks(state().testField()->edit(), "Chol");
    QTest::keyClicks(state().cvController()->edit(), "12");
    // The limit typed while the memory is unread is kept and not lost when the read arrives.
    EXPECT_FALSE(state().cvMapLoaded());
    release = true;
    runSync(std::move(held));
    ASSERT_TRUE(waitUntil([&] { return state().cvMapLoaded(); }));
    // After the read, the typed entry is merged after the loaded ones rather than replacing them.
    EXPECT_EQ(stored(), QStringLiteral(R"({"glucose":5.0,"alt":4.0,"chol":12.0})"));
    EXPECT_EQ(state().cvMap().dump(), R"({"glucose":5.0,"alt":4.0,"chol":12.0})");
}

TEST_F(Repeatability, Report)
{
    // reportFor builds the report from the two texts alone, without a tab.
    std::optional<ToolReport> report = RepeatabilityTabState::reportFor("26 26 27 26 25 27 26 28 26 25", "3");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->headline, QStringLiteral("n=10 • CV=3.51%"));
    EXPECT_EQ(report->accepted, false);
    EXPECT_EQ(report->verdict, QStringLiteral("CV برابر 3.51% و بیشتر از حد مجاز است"));
    EXPECT_EQ(report->params.value(0).second, QStringLiteral("3%"));
    ASSERT_EQ(report->notes.size(), 2);
    EXPECT_TRUE(report->notes[0].startsWith(QStringLiteral("تعداد داده (10) کمتر از 20 است")));
    // Row 7 holds the eighth value: 28 lies 1.8 above the mean 26.2, and 1.8 over 0.9189 gives a z
    // of 1.96.
    EXPECT_EQ(report->tables.value(0).rows.value(7), (QStringList{"8", "28", "1.96"}));

    // Letters are no limit at all: nothing is reported while the field refuses them.
    EXPECT_FALSE(RepeatabilityTabState::reportFor("25 25.5", "abc"));
    // A blank limit and a zero limit both still report, with no verdict and the parameter shown as
    // unset, and 25.5 is shown as written.
    for (const char *cv : {"", "0"}) {
        report = RepeatabilityTabState::reportFor("25 25.5", cv);
        ASSERT_TRUE(report) << cv;
        EXPECT_EQ(report->accepted, std::nullopt) << cv;
        EXPECT_EQ(report->verdict, std::nullopt) << cv;
        EXPECT_EQ(report->params.value(0).second, QStringLiteral("تعیین نشده")) << cv;
        EXPECT_EQ(report->tables.value(0).rows.value(1).value(1), "25.5") << cv;
    }
    report = RepeatabilityTabState::reportFor("7 7 7", "5");
    EXPECT_EQ(report->tables.value(0).rows.value(2).value(2), "0.00");
    // A single value, or values all out of range, give no report at all.
    EXPECT_FALSE(RepeatabilityTabState::reportFor("26", "3"));
    EXPECT_FALSE(RepeatabilityTabState::reportFor("1e308 1e308", "3"));
}
