/*
 * Tests the history screen in two layers. The pure helpers of HistoryPageState (period bounds,
 * hematology value lines and the parsing of stored worksheet summaries) are called directly. The
 * page itself is tested through the HistoryPageTest fixture, which seeds one material, lot and
 * analyte and shows the page, then reads back visible labels, chips and buttons. Each page test
 * drives the state object (onMaterial, setPreset, selectLot, selectAnalyte, archiving, restoring)
 * and waits for loading to clear before checking, because results and rows arrive through the
 * event loop. FixedTime pins the clock, so periods are measured against kNow and kMonthStart. A
 * lease held on EvaluationGate keeps a reload waiting, which lets the tests check that a stale
 * reload never replaces a newer one.
 */
#include "core/utils/text.h"
#include "core/widgets/chip.h"
#include "core/widgets/combo_box.h"
#include "core/widgets/growing_list.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/status_badge.h"
#include "features/auth/session_controller.h"
#include "features/auth/user_repository.h"
#include "features/biochemistry/evaluation_gate.h"
#include "features/controls/controls_repository.h"
#include "features/hematology/hema_forms.h"
#include "features/history/history_page.h"
#include "review/review_fixture.h"
#include "support/biochem_fixture.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace qc::test {
namespace {

using Range = std::pair<std::optional<qint64>, std::optional<qint64>>;

TEST(HistoryPeriods, BoundsOfEachPreset)
{
    FixedTime time;
    const qint64 esfand = 1708374600000; // 1 Esfand 1402
    struct Case {
        RangePreset preset;
        Range range;
        QString label;
    };
    // Each case pairs a preset with its expected from/to bounds in milliseconds and its chip
    // label. thisMonth ends at kNow, lastMonth runs from 1 Esfand up to kMonthStart, and all has
    // no bound on either side.
    const Case cases[] = {
        {RangePreset::thisMonth, {kMonthStart, kNow}, "این ماه"},
        {RangePreset::lastMonth, {esfand, kMonthStart}, "ماه قبل"},
        {RangePreset::last3, {kNow - 7776000000, kNow}, "۳ ماه اخیر"},
        {RangePreset::last6, {kNow - 15552000000, kNow}, "۶ ماه اخیر"},
        {RangePreset::all, {std::nullopt, std::nullopt}, "همه"},
    };
    for (const Case &c : cases) {
        // The preset is streamed as an int, so a failing case names which preset it was.
        EXPECT_EQ(HistoryPageState::range(c.preset, kNow), c.range) << int(c.preset);
        EXPECT_EQ(HistoryPageState::presetLabel(c.preset), c.label);
    }
}

TEST(HistoryHemaLines, ValueLineOfEachType)
{
    // One result object serves every type; only the type decides which fields are read and how
    // many decimals each gets.
    const auto r = nlohmann::ordered_json::parse(
        R"({"tn": 1.234, "meanD": -0.004, "sd": 2, "cv": 3.456, "mean": 100, "twoSd": 4.0, "pass": true})");
    struct Case {
        const char *type;
        nlohmann::ordered_json result;
        QString line;
    };
    // Worked trace: tn 1.234 prints as 1.23, meanD -0.004 prints with four decimals as -0.0040,
    // and sd 2 prints as 2.00. The unknown type "other" falls back to the tn/meanD/SD line. A
    // string cv, a null mean and missing fields all print as "-".
    const Case cases[] = {
        {"tbritin5", r, "tn=1.23  meanD=-0.0040  SD=2.00"},
        {"tbritin10", r, "tn=1.23  meanD=-0.0040  SD=2.00"},
        {"replicate", r, "CV=3.46٪  Mean=100.00  SD=2.00"},
        {"duplicate", r, "SD=2.00  2SD=4.00"},
        {"other", r, "tn=1.23  meanD=-0.0040  SD=2.00"},
        {"replicate", nlohmann::ordered_json::parse(R"({"cv": "3", "mean": null})"), "CV=-٪  Mean=-  SD=-"},
        {"duplicate", nlohmann::ordered_json::object(), "SD=-  2SD=-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HistoryPageState::hemaValueLine(c.type, c.result), c.line) << c.type;
}

// A stored sheet keeps zeros and "pass" for a parameter without values; its texts tell that it had
// none, so its line shows no figure and no verdict.
TEST(HistoryHemaLines, AParameterWithoutDataHasNoFigureOrVerdict)
{
    // Only the first parameter gets values in either run; the other texts stay empty.
    CbcTexts run1, run2;
    run1[0] = QStringLiteral("5.0 6.0 7.0");
    run2[0] = QStringLiteral("5.1 5.9 7.0");
    // The summary is written out as text, then parsed back by hemaLines together with the payload,
    // which carries the raw texts.
    const QString summary = HemaForms::write(HemaForms::duplicateSummary(run1, run2));
    const auto lines = HistoryPageState::hemaLines("duplicate", summary, HemaForms::duplicatePayload(run1, run2));
    ASSERT_TRUE(lines);
    // Eight lines, one per CBC parameter, even though only the first had data.
    ASSERT_EQ(lines->size(), 8u);
    EXPECT_TRUE((*lines)[0].hasData);
    EXPECT_NE((*lines)[0].values, QStringLiteral("SD=-  2SD=-"));
    // Every other parameter gets its name from cbcParams, dashes for both figures and no pass,
    // even though the stored summary holds zeros and a pass for it.
    for (std::size_t i = 1; i < lines->size(); ++i)
        EXPECT_EQ((*lines)[i], (HemaSheetLine{QString(cbcParams[i].name), "SD=-  2SD=-", false, false}));
    // A replicate sheet stored without its texts: a count below two is no data.
    const auto old = HistoryPageState::hemaLines(
        "replicate", R"({"WBC": {"n": 1, "mean": 5, "sd": 0, "cv": 0, "pass": false}, "RBC": {"n": 3, "mean": 4, "sd": 0.1, "cv": 2.5, "pass": true}})");
    ASSERT_TRUE(old);
    EXPECT_FALSE((*old)[0].hasData);
    EXPECT_TRUE((*old)[1].hasData);
    // Three values: the figures stand, and the result is not valid whatever its pass says.
    EXPECT_TRUE((*old)[1].notValid);
    // WBC has no data, so it is not marked not-valid either: a line without data carries no
    // verdict at all.
    EXPECT_FALSE((*old)[0].notValid);
    // Twenty values: the figures count as valid, and the stored pass stands.
    const auto full = HistoryPageState::hemaLines(
        "replicate", R"({"WBC": {"n": 20, "mean": 5, "sd": 0.1, "cv": 2, "pass": true}})");
    ASSERT_TRUE(full);
    EXPECT_FALSE((*full)[0].notValid);
    EXPECT_TRUE((*full)[0].pass);
}

TEST(HistoryHemaLines, OnlyAnObjectOfObjectsOpensTheDialog)
{
    // A well-formed summary is an object whose every member is an object, and the lines keep the
    // keys' order.
    const auto lines = HistoryPageState::hemaLines(
        "duplicate", R"({"WBC": {"sd": 0.1, "twoSd": 0.2, "pass": true}, "RBC": {"sd": 1, "twoSd": 2, "pass": false}})");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0], (HemaSheetLine{"WBC", "SD=0.10  2SD=0.20", true}));
    EXPECT_EQ((*lines)[1], (HemaSheetLine{"RBC", "SD=1.00  2SD=2.00", false}));
    // An empty summary text is not an error. It gives a present optional holding no lines, unlike
    // the malformed inputs below.
    EXPECT_TRUE(HistoryPageState::hemaLines("duplicate", QString()).value().empty());
    // An array, a member that is a number, unparseable text and a bare JSON string each give no
    // value at all.
    for (const char *bad : {"[1, 2]", R"({"WBC": 3})", "not json", "\"text\""})
        EXPECT_FALSE(HistoryPageState::hemaLines("duplicate", bad)) << bad;
}

class HistoryPageTest : public ::testing::Test {
protected:
    // Runs before each test. The page is not built here, so a test can add more rows before it
    // calls showPage.
    void SetUp() override
    {
        material = seed.material("Control N");
        lot = seed.lot(material, "L1");
        analyte = seed.analyte(material, "Glu");
    }
    // The page loads its material list after being shown. Tests wait until the list is non-empty
    // before choosing from it.
    void showPage()
    {
        page = std::make_unique<HistoryPage>();
        page->resize(1100, 800);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !page->state().materials.empty(); }));
    }
    // Runs onMaterial only for the matching material, then waits for the reload that it starts to
    // clear the loading flag.
    void choose(qint64 materialId)
    {
        for (const ControlMaterial &m : page->state().materials)
            if (m.id == materialId)
                runSync(page->state().onMaterial(m));
        ASSERT_TRUE(waitUntil([&] { return !page->state().loading; }));
    }
    // Setting the preset starts a reload; the wait lets the caller read the new entries at once.
    void preset(RangePreset p)
    {
        page->state().setPreset(p);
        ASSERT_TRUE(waitUntil([&] { return !page->state().loading; }));
    }
    // The loaded entries' values in state order, which is oldest first, while the screen lists
    // newest first.
    QList<double> shownValues()
    {
        QList<double> out;
        for (const Entry &e : page->state().entries)
            out << e.value;
        return out;
    }
    QStringList texts(const QString &name)
    {
        QCoreApplication::processEvents(); // new rows are shown by the event loop
        QStringList out;
        // The marks that set a text's direction are not read; the reading-order tests judge them.
        for (QLabel *l : page->findChildren<QLabel *>(name))
            if (l->isVisible())
                out << withoutDirectionMarks(l->text());
        return out;
    }
    // The shown widget of that name (rebuilt ones may linger hidden until deleted).
    template <typename W = QWidget>
    W *visible(const QString &name)
    {
        // Pending events run first, so rows and chips created by a reload are laid out and shown
        // before the lookup.
        QCoreApplication::processEvents();
        for (W *w : page->findChildren<W *>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    Chip *chip(const QString &name) { return visible<Chip>(name); }
    // A chip made during a reload is shown by its layout a moment later.
    Chip *shownChip(const QString &name)
    {
        // Returns the chip once one is visible, or null if waitUntil gives up.
        Chip *found = nullptr;
        waitUntil([&] { return (found = chip(name)) != nullptr; });
        return found;
    }
    // Creates a user with the given role and the password pw-12345, then logs in. Tests later sign
    // the operator back in with the same password.
    void signIn(const QString &username, const QString &role)
    {
        runSync(ui.registry.get<UserRepository>().create(username + " full", "pw-12345", role, username));
        ASSERT_TRUE(runSync(ui.registry.get<SessionController>().login(username, "pw-12345")));
    }

    // Members are built in declaration order: the clock and zone are fixed first, and Seed binds
    // to ui.database after ui exists. The page is declared last, so it is destroyed before the
    // database it reads.
    FixedTime time;
    UiFixture ui;
    Seed seed{ui.database};
    std::unique_ptr<HistoryPage> page;
    // Filled in by SetUp with the ids of the seeded rows.
    qint64 material = 0, lot = 0, analyte = 0;
};

TEST_F(HistoryPageTest, PeriodsTakeTheResultsOnTheirBounds)
{
    const qint64 esfand = 1708374600000;
    // Entries sit just before, on and after each bound: esfand - 1, esfand, kMonthStart, kNow,
    // kNow + 1 and the exact lower bound of last3.
    seed.entry(lot, analyte, 1, esfand - 1);
    seed.entry(lot, analyte, 2, esfand);
    seed.entry(lot, analyte, 3, kMonthStart);
    seed.entry(lot, analyte, 4, kNow);
    seed.entry(lot, analyte, 5, kNow + 1);
    seed.entry(lot, analyte, 6, kNow - 7776000000);
    showPage();
    // The prompt is laid out a moment after the materials arrive.
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("selectPrompt")); }));
    // The first chip is checked on open, and the first load shows this month's values, 3 and 4.
    EXPECT_TRUE(shownChip(QStringLiteral("preset-0"))->isChecked());
    choose(material);
    EXPECT_EQ(shownValues(), (QList<double>{3, 4}));
    preset(RangePreset::lastMonth);
    // Both ends of a period are inclusive: the entry at kMonthStart shows in this month and also
    // in last month, while esfand - 1 is left out.
    EXPECT_EQ(shownValues(), (QList<double>{2, 3}));
    preset(RangePreset::last3);
    // Oldest first: 6 sits exactly on last3's lower bound and is included. The entry at kNow + 1
    // falls after every bounded period.
    EXPECT_EQ(shownValues(), (QList<double>{6, 1, 2, 3, 4}));
    preset(RangePreset::all);
    // Only all takes the entry after kNow, giving all six.
    EXPECT_EQ(shownValues().size(), 6);
    // Newest first on the screen.
    EXPECT_EQ(withoutDirectionMarks(texts("entryValue").value(0)), QStringLiteral("5.0"));
}

TEST_F(HistoryPageTest, StatisticsOfTheIncludedValuesAndTheBadgesOfEachResult)
{
    // The recorder and the action carry spaces on both sides, and the labels below expect them
    // trimmed.
    const qint64 a = seed.entry(lot, analyte, 107, kNow - 3 * kHour, QStringLiteral("reject"), false, QStringLiteral(" Sara "),
                                QStringLiteral(" repeated "));
    // Two violations on the rejected entry, one reject and one warning. rulesFor lists only those
    // matching the entry's verdict, hence 1_3s alone.
    seed.violation(a, "1_3s", "reject", kNow - 3 * kHour);
    seed.violation(a, "1_2s", "warning", kNow - 3 * kHour);
    // The second entry is excluded, so only 107 enters the statistics: a count of 1 and a mean of
    // 107.00.
    seed.entry(lot, analyte, 99, kNow - 2 * kHour, QStringLiteral("accept"), true);
    showPage();
    choose(material);
    const std::vector<Entry> &e = page->state().entries;
    ASSERT_EQ(e.size(), 2u);
    // The cards and rows are shown by the event loop a moment after the load ends.
    ASSERT_TRUE(waitUntil([&] {
        return !texts("miniLabel").isEmpty() && !texts("entryLine").isEmpty() && !texts("entryAction").isEmpty();
    }));
    EXPECT_EQ(page->state().rulesFor(e[0]), QStringList{"1_3s"});
    EXPECT_EQ(texts("miniLabel").front(), QStringLiteral("تعداد (در محاسبات)"));
    // One included value: a mean, but no SD or CV (not 0.00).
    EXPECT_EQ(texts("miniValue"), (QStringList{"1", "107.00", "-", "-"}));
    EXPECT_NE(visible<StatusBadge>(QStringLiteral("verdictBadge")), nullptr);
    EXPECT_NE(visible<StatusBadge>(QStringLiteral("excludedBadge")), nullptr);
    EXPECT_EQ(withoutDirectionMarks(texts("entryAction").value(0)), QStringLiteral("اقدام اصلاحی: repeated"));
    EXPECT_TRUE(withoutDirectionMarks(texts("entryLine").last()).endsWith(QStringLiteral("\u2007•\u2007ثبت\u200cکننده: Sara")));
    // The violations card counts both violations, including the warning one that the badge leaves
    // out.
    EXPECT_EQ(texts("cardTitle").value(0), QStringLiteral("نقض\u200cهای ثبت\u200cشده (2)"));

    // Every result excluded: nothing counts, and no mean, SD or CV is measured (not 0).
    seed.exec(QStringLiteral("UPDATE entries SET is_rejected = 1"));
    page->state().setPreset(RangePreset::thisMonth);
    ASSERT_TRUE(waitUntil([&] { return !page->state().loading; }));
    // The result is not asserted here; the EXPECT on the next line reports a mismatch.
    waitUntil([&] { return texts("miniValue") == QStringList{"0", "-", "-", "-"}; });
    EXPECT_EQ(texts("miniValue"), (QStringList{"0", "-", "-", "-"}));
    ASSERT_FALSE(texts("miniLabel").isEmpty());
    EXPECT_EQ(texts("miniLabel").front(), QStringLiteral("تعداد (در محاسبات)"));
}

// A lot with a manual profile (mean 50, SD 2) and results of its own: the card shows the target's
// mean and SD and the data's mean, SD and CV, each named whose it is, as the page and the report
// name them; a troponin-sized series keeps its digits.
TEST_F(HistoryPageTest, TheCardNamesTheTargetsAndTheDatasFigures)
{
    // Values 49, 51 and 53 at three, two and one hours before now give a mean of 51, an SD of 2
    // and a CV of 2/51 = 3.92%.
    for (int i = 0; i < 3; ++i)
        seed.entry(lot, analyte, 49.0 + 2.0 * i, kNow - (3 - i) * kHour);
    // A manual profile for this lot and analyte. With a target present, the card grows from four
    // figures to six.
    seed.exec(QStringLiteral("INSERT INTO lot_profiles (lot_id, analyte_id, mean, sd, is_manual, updated_at) "
                             "VALUES (?, ?, 50, 2, 1, 0)"),
              {lot, analyte});
    showPage();
    choose(material);
    ASSERT_TRUE(waitUntil([&] { return texts("miniValue").size() == 6; }));
    EXPECT_EQ(texts("miniLabel"), (QStringList{QStringLiteral("تعداد"), QStringLiteral("میانگین هدف"), QStringLiteral("SD هدف"),
                                               QStringLiteral("میانگین داده\u200cها"), QStringLiteral("SD داده\u200cها"),
                                               QStringLiteral("CV% داده\u200cها")}));
    EXPECT_EQ(texts("miniValue"), (QStringList{"3", "50.00", "2.00", "51.00", "2.00", "3.92٪"}));

    // Dividing by 10000 gives 0.0049, 0.0051 and 0.0053. The figures keep significant digits (mean
    // 0.0051, SD 0.00020) and the CV is unchanged at 3.92%.
    seed.exec(QStringLiteral("UPDATE entries SET value = value / 10000"));
    seed.exec(QStringLiteral("UPDATE lot_profiles SET mean = 0.005, sd = 0.0002"));
    page->state().setPreset(RangePreset::thisMonth);
    // Waits on the target mean, since the old figures stay visible until the reload has drawn the
    // new ones.
    ASSERT_TRUE(waitUntil([&] { return texts("miniValue").value(1) == QStringLiteral("0.0050"); }));
    EXPECT_EQ(texts("miniValue"), (QStringList{"3", "0.0050", "0.00020", "0.0051", "0.00020", "3.92٪"}));
}

TEST_F(HistoryPageTest, ArchivingSelectsTheFirstLotAgain)
{
    // L2 is created after L1, and choosing the material selects L2, so the first lot in the list
    // is the newer one and lots.back() is L1.
    const qint64 newer = seed.lot(material, "L2");
    showPage();
    choose(material);
    ASSERT_EQ(page->state().lot->id, newer);
    page->state().selectLot(page->state().lots.back());
    ASSERT_TRUE(waitUntil([&] { return !page->state().loading && page->state().lot->id == lot; }));
    // Archives the older, selected lot through its chip and the confirmation.
    shownChip(QStringLiteral("archiveChip"))->click();
    QDialog *ask = openDialog(page.get(), QStringLiteral("confirmDialog"));
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(pressButton(ask, QStringLiteral("آرشیو")));
    // After archiving, the selection returns to the first lot in the list, L2.
    ASSERT_TRUE(waitUntil([&] { return page->state().lot && page->state().lot->id == newer; }));
    EXPECT_EQ(seed.query(QStringLiteral("SELECT status FROM control_lots WHERE id = ?"), {lot})[0].value("status"),
              QVariant(QStringLiteral("archived")));
    // A successful archive leaves no snack bar.
    EXPECT_EQ(SnackBar::current(page.get()), nullptr);
}

TEST_F(HistoryPageTest, OnlyAnAdministratorRestoresAndTheRightIsCheckedAgainBeforeTheWrite)
{
    // L7 is archived and the newest lot, so it is the one selected once the material is chosen.
    const qint64 l7 = seed.lot(material, "L7", "archived");
    runSync(ui.registry.get<ControlsRepository>().upsertProfile(l7, analyte, 100.0, 2.0, 2.0, 100.0, true, 0));
    signIn("op", "operator");
    showPage();
    choose(material);
    ASSERT_EQ(page->state().lot->id, l7);
    // An operator sees neither the restore chip nor the archive chip.
    EXPECT_EQ(chip(QStringLiteral("restoreChip")), nullptr);
    EXPECT_EQ(chip(QStringLiteral("archiveChip")), nullptr);
    // Pressed anyway (the chip of an administrator who signed out): refused with the notice.
    runSync(page->state().unarchiveLot());
    ASSERT_NE(SnackBar::current(page.get()), nullptr);
    EXPECT_EQ(SnackBar::current(page.get())->message(), HistoryPageState::adminOnlyNotice());
    // The refusal notice has no colour, unlike the success message below.
    EXPECT_EQ(SnackBar::current(page.get())->color(), std::nullopt);

    // An administrator asks; an operator is signed in when the answer comes: nothing is stored.
    ASSERT_TRUE(runSync(ui.registry.get<SessionController>().login("admin", "admin-test-pw")));
    ASSERT_TRUE(waitUntil([&] { return chip(QStringLiteral("restoreChip")) != nullptr; }));
    chip(QStringLiteral("restoreChip"))->click();
    QDialog *ask = openDialog(page.get(), QStringLiteral("confirmDialog"));
    ASSERT_NE(ask, nullptr);
    // The operator signs in while the dialog is still open. The role is checked again when the
    // answer comes, so the row stays archived.
    ASSERT_TRUE(runSync(ui.registry.get<SessionController>().login("op", "pw-12345")));
    ASSERT_TRUE(pressButton(ask, QStringLiteral("بازیابی")));
    // A fixed wait, because the expectation is that nothing is written.
    QTest::qWait(100);
    EXPECT_EQ(seed.query(QStringLiteral("SELECT status FROM control_lots WHERE id = ?"), {l7})[0].value("status"),
              QVariant(QStringLiteral("archived")));

    // The administrator restores: the lot stays selected, and the message names its state.
    ASSERT_TRUE(runSync(ui.registry.get<SessionController>().login("admin", "admin-test-pw")));
    ASSERT_TRUE(waitUntil([&] { return chip(QStringLiteral("restoreChip")) != nullptr; }));
    chip(QStringLiteral("restoreChip"))->click();
    ask = openDialog(page.get(), QStringLiteral("confirmDialog"));
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(pressButton(ask, QStringLiteral("بازیابی")));
    // Waits for a success-coloured snack bar specifically, not the earlier uncoloured notice.
    ASSERT_TRUE(waitUntil([&] {
        SnackBar *s = SnackBar::current(page.get());
        return s && s->color() == std::optional<QColor>(colors::success);
    }));
    EXPECT_EQ(SnackBar::current(page.get())->message(), QStringLiteral("لات «L7» از آرشیو خارج شد — وضعیت: فعال"));
    EXPECT_EQ(page->state().lot->id, l7);
    EXPECT_EQ(page->state().lot->status, LotStatus::active);
}

TEST_F(HistoryPageTest, ASlowOlderReloadNeverOverwritesANewerOne)
{
    const qint64 other = seed.analyte(material, "Na");
    seed.entry(lot, analyte, 1, kNow - kHour);
    seed.entry(lot, other, 2, kNow - kHour);
    showPage();
    choose(material);
    const Analyte glu = page->state().analytes.at(0);
    const Analyte na = page->state().analytes.at(1);
    ASSERT_EQ(glu.id, analyte);
    // An evaluation holds Glu: its reload waits, while the later choice of Na reads at once.
    EvaluationGate::Lease held = runSync(EvaluationGate::shared().acquire(lot, analyte));
    page->state().selectAnalyte(glu);
    EXPECT_TRUE(page->state().loading);
    // Na is chosen after Glu. Its reload is not gated, so it finishes and shows Na's single value.
    page->state().selectAnalyte(na);
    ASSERT_TRUE(waitUntil([&] { return !page->state().loading; }));
    EXPECT_EQ(shownValues(), QList<double>{2});
    // Releasing lets the older Glu reload go ahead. Its result is dropped: the values stay Na's
    // and loading stays false.
    held.release();
    QTest::qWait(200);
    EXPECT_EQ(shownValues(), QList<double>{2});
    EXPECT_FALSE(page->state().loading);
}

TEST_F(HistoryPageTest, AMaterialWithoutAnalytesShowsThePromptEvenWhileAReloadWaits)
{
    const qint64 bare = seed.material("Empty");
    seed.lot(bare, "E1");
    showPage();
    choose(material);
    EvaluationGate::Lease held = runSync(EvaluationGate::shared().acquire(lot, analyte));
    // The reload for the held pair waits, so loading stays set.
    page->state().setPreset(RangePreset::all); // waits for the pair
    EXPECT_TRUE(page->state().loading);
    for (const ControlMaterial &m : page->state().materials)
        if (m.id == bare)
            runSync(page->state().onMaterial(m));
    ASSERT_TRUE(waitUntil([&] { return page->state().lot && !page->state().analyte; }));
    EXPECT_FALSE(page->state().loading);
    EXPECT_NE(visible(QStringLiteral("selectPrompt")), nullptr);
    // After the release, the stale reload neither restores an analyte nor hides the prompt.
    held.release();
    QTest::qWait(100);
    EXPECT_FALSE(page->state().analyte.has_value());
    EXPECT_NE(visible(QStringLiteral("selectPrompt")), nullptr);
}

TEST_F(HistoryPageTest, ALongSeriesIsBuiltAsItScrollsIntoView)
{
    // A recursive CTE inserts 500 accepted results with values 1 to 500, one millisecond apart
    // from kMonthStart + 1, so all of them fall in this month.
    seed.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                             "INSERT INTO entries(lot_id, analyte_id, value, entered_at, is_rejected, verdict) "
                             "SELECT ?, ?, i, ? + i, 0, 'accept' FROM n"),
              {lot, analyte, kMonthStart});
    showPage();
    choose(material);
    ASSERT_NE(page->entryList(), nullptr);
    EXPECT_EQ(page->entryList()->count(), 500);
    // Rows are built as they scroll into view, so fewer than 500 exist at first. The statistics
    // still cover all 500.
    EXPECT_LT(page->entryList()->built(), 500);
    EXPECT_EQ(page->state().stats.n, 500);
}

TEST_F(HistoryPageTest, WorksheetsAreListedShownAndDeleted)
{
    // Writes a worksheet row directly. The payload is always '{}', and ref_date and created_at
    // both take at.
    auto sheet = [&](const char *type, const QVariant &title, const QVariant &summary, qint64 at) {
        seed.exec(QStringLiteral("INSERT INTO hema_worksheet(test_type, title, ref_date, payload, summary, created_at) "
                                 "VALUES(?, ?, ?, '{}', ?, ?)"),
                  {QString::fromLatin1(type), title, at, summary, at});
    };
    // A custom sheet whose summary is an array: it is listed, but its view button opens nothing.
    sheet("custom", QStringLiteral("My sheet"), QStringLiteral("[1]"), kNow - 3 * kHour);
    // A duplicate summary where HGB has no twoSd, which shows as "-".
    sheet("duplicate", QStringLiteral("Duplicate CBC"),
          QStringLiteral(R"({"WBC": {"sd": 0.1, "twoSd": 0.2, "pass": true}, "HGB": {"sd": 1, "pass": false}})"),
          kNow - 2 * kHour);
    showPage();
    ASSERT_TRUE(waitUntil([&] { return page->state().hemaSheets.size() == 2; }));
    shownChip(QStringLiteral("hemaTab"))->click();
    // Newest first. The duplicate sheet is shown by its type's name, while the custom sheet is
    // shown by its stored title.
    EXPECT_EQ(texts("hemaName"), (QStringList{"Duplicate", "My sheet"}));

    // A summary of another form opens nothing.
    QList<QPushButton *> views;
    for (QPushButton *b : page->findChildren<QPushButton *>(QStringLiteral("viewSheet")))
        if (b->isVisible())
            views << b;
    ASSERT_EQ(views.size(), 2);
    // views[1] is the custom sheet, which is older and so listed second.
    views[1]->click();
    QTest::qWait(100);
    // Waits at most 200 ms; null means that no dialog opened.
    EXPECT_EQ(openDialog(page.get(), QStringLiteral("hemaSheetDialog"), 200), nullptr);

    views[0]->click();
    QDialog *d = openDialog(page.get(), QStringLiteral("hemaSheetDialog"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Duplicate"));
    QStringList lines;
    for (QLabel *l : d->findChildren<QLabel *>(QStringLiteral("hemaValues")))
        lines << l->text();
    EXPECT_EQ(lines, (QStringList{"SD=0.10  2SD=0.20", "SD=1.00  2SD=-"}));
    EXPECT_FALSE(d->findChild<QLabel *>(QStringLiteral("hemaAnalysis"))->text().isEmpty());
    ASSERT_TRUE(pressButton(d, QStringLiteral("بستن")));

    QList<QPushButton *> deletes;
    for (QPushButton *b : page->findChildren<QPushButton *>(QStringLiteral("deleteSheet")))
        if (b->isVisible())
            deletes << b;
    ASSERT_EQ(deletes.size(), 2);
    // deletes[0] is the duplicate sheet, the newest.
    deletes[0]->click();
    QDialog *ask = openDialog(page.get(), QStringLiteral("confirmDialog"));
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(pressButton(ask, QStringLiteral("حذف")));
    ASSERT_TRUE(waitUntil([&] { return page->state().hemaSheets.size() == 1; }));
    // The row is gone from the database, not just hidden on screen.
    EXPECT_EQ(seed.count(QStringLiteral("SELECT COUNT(*) FROM hema_worksheet WHERE test_type = 'duplicate'")), 0);
    EXPECT_EQ(texts("hemaName"), QStringList{"My sheet"});
}

// A sheet saved with values for WBC only: the dialog shows the other seven parameters without
// figures and without a verdict mark.
TEST_F(HistoryPageTest, TheWorksheetDialogShowsNoFigureForAParameterWithoutData)
{
    CbcTexts run1, run2;
    run1[0] = QStringLiteral("5.0 6.0 7.0");
    run2[0] = QStringLiteral("5.1 5.9 7.0");
    // Stores the payload with its texts and the written summary, as the form saves them.
    seed.exec(QStringLiteral("INSERT INTO hema_worksheet(test_type, title, ref_date, payload, summary, created_at) "
                             "VALUES('duplicate', 'Duplicate CBC', ?, ?, ?, ?)"),
              {kNow, HemaForms::duplicatePayload(run1, run2), HemaForms::write(HemaForms::duplicateSummary(run1, run2)),
               kNow});
    showPage();
    ASSERT_TRUE(waitUntil([&] { return page->state().hemaSheets.size() == 1; }));
    shownChip(QStringLiteral("hemaTab"))->click();
    QPushButton *view = nullptr;
    // Waits until a view button is laid out and keeps the last visible one; only one sheet exists.
    waitUntil([&] {
        for (QPushButton *b : page->findChildren<QPushButton *>(QStringLiteral("viewSheet")))
            if (b->isVisible())
                view = b;
        return view != nullptr;
    });
    ASSERT_NE(view, nullptr);
    view->click();
    QDialog *d = openDialog(page.get(), QStringLiteral("hemaSheetDialog"));
    ASSERT_NE(d, nullptr);
    QStringList lines;
    for (QLabel *l : d->findChildren<QLabel *>(QStringLiteral("hemaValues")))
        lines << l->text();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_NE(lines[0], QStringLiteral("SD=-  2SD=-"));
    EXPECT_EQ(lines.mid(1), QStringList(7, QStringLiteral("SD=-  2SD=-")));
    // One no-data mark for each of the seven parameters without values; WBC gets none.
    EXPECT_EQ(d->findChildren<QLabel *>(QStringLiteral("hemaNoData")).size(), 7);
    ASSERT_TRUE(pressButton(d, QStringLiteral("بستن")));
}

TEST_F(HistoryPageTest, EachResultsBadgeNamesItsOwnRulesOfItsVerdict)
{
    // Three entries this month: two rejects and a warning between them.
    const qint64 a = seed.entry(lot, analyte, 107, kNow - 3 * kHour, QStringLiteral("reject"));
    const qint64 b = seed.entry(lot, analyte, 104, kNow - 2 * kHour, QStringLiteral("warning"));
    seed.entry(lot, analyte, 100, kNow - kHour, QStringLiteral("reject"));
    seed.violation(a, "1_3s", "reject", kNow - 3 * kHour);
    seed.violation(a, "1_2s", "warning", kNow - 3 * kHour);
    seed.violation(a, "R_4s", "reject", kNow - 3 * kHour);
    seed.violation(b, "1_2s", "warning", kNow - 2 * kHour);
    // An entry 400 days back, outside the default period. Its violation only comes into play under
    // all.
    const qint64 old = seed.entry(lot, analyte, 93, kNow - 400LL * 24 * kHour, QStringLiteral("reject"));
    seed.violation(old, "1_3s", "reject", kNow - 400LL * 24 * kHour);
    // Urea has no entries, so selecting it empties the results.
    const qint64 urea = seed.analyte(material, "Urea");
    showPage();
    choose(material);
    std::vector<Entry> e = page->state().entries;
    ASSERT_EQ(e.size(), 3u);
    // In the order of the violations list; a result without violations of its verdict names none.
    EXPECT_EQ(page->state().rulesFor(e[0]), (QStringList{"1_3s", "R_4s"}));
    EXPECT_EQ(page->state().rulesFor(e[1]), QStringList{"1_2s"});
    // The third entry is a reject but has no violations, so it names none.
    EXPECT_EQ(page->state().rulesFor(e[2]), QStringList());

    // Another period: the rules are those of its own violations.
    preset(RangePreset::all);
    e = page->state().entries;
    ASSERT_EQ(e.size(), 4u);
    // Under all, the old entry comes first and names its own 1_3s.
    EXPECT_EQ(page->state().rulesFor(e[0]), QStringList{"1_3s"});
    EXPECT_EQ(page->state().rulesFor(e[1]), (QStringList{"1_3s", "R_4s"}));
    // Loops over a copy, so the loop does not depend on the list staying the same while
    // selectAnalyte runs.
    for (const Analyte &other : std::vector<Analyte>(page->state().analytes))
        if (other.id == urea)
            page->state().selectAnalyte(other);
    ASSERT_TRUE(waitUntil([&] { return !page->state().loading && page->state().entries.empty(); }));
    // e still holds entries loaded earlier. With Urea's empty set loaded, even the entry that had
    // two rules names none, because rules are looked up in the violations currently loaded.
    EXPECT_EQ(page->state().rulesFor(e[0]), QStringList());
}

} // namespace
} // namespace qc::test
