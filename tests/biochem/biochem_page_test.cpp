/*
 * Drives a shown BiochemPage against a fixture-backed repository and checks what the user sees and
 * what gets stored. Covered cases include pinning, lot status changes, role limits on archive and
 * restore, flags kept as settings, the compact layout, the placeholder messages, analyte and lot
 * editing, and agreement between the page's analyte status and a full read. PageTest seeds data
 * through `f`, then `open` builds and shows a page and waits for its first load. `choose` selects
 * a material by clicking its card. Data is mostly seeded before `open`, and most changes that run
 * through the page are awaited with `waitUntil` or `runSync` before anything is checked.
 */
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/chip.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/field_block.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/widget_pieces.h"
#include "features/biochemistry/panel/analyte_chip.h"
#include "features/biochemistry/panel/analyte_detail_panel.h"
#include "features/biochemistry/biochem_page.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons.h"
#include "features/biochemistry/biochem_service.h"
#include "features/biochemistry/dialogs/violation_dialog.h"
#include "features/biochemistry/panel/corrective_action_fields.h"
#include "support/biochem_fixture.h"
#include "support/reading_order.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace qc;
using namespace qc::test;

namespace {

// Shared fixture: `f` is declared before `page`, so members are destroyed in reverse order and the
// page goes away before the fixture it reads from.
class PageTest : public ::testing::Test {
protected:
    // Replacing `page` destroys any earlier page first. The default width of 1300 gives the
    // two-column layout, and callers pass a smaller width (800 below) to get the compact one.
    BiochemPage *open(int width = 1300)
    {
        page = std::make_unique<BiochemPage>();
        page->resize(width, 900);
        page->show();
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void, and this one returns the page.
        EXPECT_TRUE(waitUntil([&] { return !page->state().loading; }));
        return page.get();
    }
    // Selects a material the way a user would, by clicking the card named "material-<id>". An
    // ASSERT failing here returns only from this helper, so the calling test goes on running after
    // the failure is recorded.
    void choose(qint64 materialId)
    {
        auto *card = page->findChild<AppCard *>(QStringLiteral("material-") + QString::number(materialId));
        ASSERT_TRUE(card);
        QTest::mouseClick(card, Qt::LeftButton);
        // The click is handled asynchronously; the selection counts as done only once the page
        // state holds that material's id.
        ASSERT_TRUE(waitUntil([&] { return page->state().material && page->state().material->id == materialId; }));
    }
    QString snack() const
    {
        // An empty string stands for "no snack bar showing", so a comparison against the expected
        // message fails instead of crashing.
        SnackBar *s = SnackBar::current(page.get());
        return s ? s->message() : QString();
    }
    // Returns null when the lot has no chip, which the archived-lot tests rely on to show that the
    // lot is hidden.
    Chip *lotChip(qint64 lotId) const { return page->findChild<Chip *>(QStringLiteral("lot-") + QString::number(lotId)); }

    BiochemFixture f;
    std::unique_ptr<BiochemPage> page;
};

} // namespace

// Materials are listed newest first until one is pinned. Pinning the older one moves it to the
// front without disturbing the current material and lot.
TEST_F(PageTest, PinningAMaterialPutsItFirstAndKeepsTheSelection)
{
    f.signInAdmin();
    const qint64 older = f.makeMaterial("Older");
    // The short wait gives the two materials different creation times, so "Newer" is reliably the
    // first one listed before any pin.
    QTest::qWait(5);
    const qint64 newer = f.makeMaterial("Newer");
    const ControlLot lot = f.makeLot(newer);
    f.makeAnalyte(newer, "Glu");
    open();
    ASSERT_EQ(page->state().materials.size(), 2u);
    EXPECT_EQ(page->state().materials.front().id, newer);
    choose(newer);
    ASSERT_TRUE(waitUntil([&] { return page->detail() != nullptr; }));

    auto *pin = page->findChild<AppCard *>(QStringLiteral("material-") + QString::number(older))
                    ->findChild<QPushButton *>(QStringLiteral("pin-") + QString::number(older));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->toolTip(), QStringLiteral("سنجاق بالای فهرست"));
    pin->click();
    // Pinning is asynchronous; the list is reordered only after the store answers.
    ASSERT_TRUE(waitUntil([&] { return page->state().materials.front().id == older; }));
    EXPECT_TRUE(page->state().materials.front().isPinned);
    EXPECT_EQ(snack(), QStringLiteral("«Older» بالای فهرست سنجاق شد"));
    // The snack bar for a pin uses this blue; the colour is part of what is checked, not just the
    // text.
    EXPECT_EQ(SnackBar::current(page.get())->color(), QColor(0x3B, 0x82, 0xF6));
    // The selection made before the pin must survive the reorder: same material, same lot.
    EXPECT_EQ(page->state().material->id, newer);
    EXPECT_EQ(page->state().lot->id, lot.id);
}

// Nineteen stored results leave the lot building its profile. The twentieth, entered through the
// panel, turns it active, and the page, the chip and the open panel all follow.
TEST_F(PageTest, TheLotShownTurnsActiveWhenItsProfileIsBuilt)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    const ControlLot lot = f.makeLot(m);
    const Analyte a = f.makeAnalyte(m);
    // i % 3 cycles the values through 100, 101 and 102, so the series has a non-zero spread.
    for (int i = 0; i < 19; ++i)
        runSync(f.repo.addEntry(lot.id, a.id, 100.0 + (i % 3), false, "x"));
    open();
    choose(m);
    ASSERT_TRUE(waitUntil([&] { return page->detail() && !page->detail()->state().loading; }));
    ASSERT_TRUE(lotChip(lot.id));
    // Direction marks are stripped before `endsWith`, because they may trail the visible status
    // word.
    EXPECT_TRUE(withoutDirectionMarks(lotChip(lot.id)->text()).endsWith(QStringLiteral("در حال ساخت پروفایل")));

    AnalyteDetail *panel = page->detail();
    panel->valueField()->setText("101");
    // Pressing Return in the value field submits the result, just as a user would.
    QTest::keyClick(panel->valueField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->state().lot && page->state().lot->status == LotStatus::active; }));
    // The chip is rebuilt separately from the state change, so it is awaited on its own and looked
    // up again on each poll.
    ASSERT_TRUE(waitUntil([&] { return lotChip(lot.id) && withoutDirectionMarks(lotChip(lot.id)->text()).endsWith(QStringLiteral("فعال")); }));
    // The panel stays the same one and now knows the lot is active.
    EXPECT_EQ(page->detail(), panel);
    EXPECT_EQ(panel->state().lot().status, LotStatus::active);
}

// Signed in with the "operator" role: restore is refused through every path, both the hidden
// buttons and a direct call on the state.
TEST_F(PageTest, AnOperatorCannotRestoreAnArchivedLot)
{
    f.signIn("op", "Operator One", "operator");
    const qint64 m = f.makeMaterial();
    const ControlLot lot = f.makeLot(m);
    f.makeAnalyte(m);
    // Archived before the page opens, so the page's first read already sees the archived status.
    runSync(f.repo.archiveLot(lot.id));
    open();
    choose(m);
    // The newest lot is archived and hidden; it is still the selected one.
    ASSERT_TRUE(page->state().lot);
    EXPECT_EQ(page->state().lot->id, lot.id);
    EXPECT_FALSE(lotChip(lot.id));
    EXPECT_FALSE(page->findChild<QPushButton *>("restoreLotButton"));
    EXPECT_FALSE(page->findChild<QPushButton *>("archiveLotButton"));

    // Asked directly, the restore refuses.
    runSync(page->state().unarchiveLot());
    EXPECT_EQ(snack(), QStringLiteral("فقط مدیر سیستم می\u200cتواند لات را از آرشیو خارج کند"));
    EXPECT_EQ(runSync(f.repo.lotById(lot.id))->status, LotStatus::archived);

    // The edit dialog offers no state; even a state forced into its drop-down is not stored.
    page->findChild<QPushButton *>("editLotButton")->click();
    QDialog *dialog = openDialog(page.get(), "editLotDialog");
    ASSERT_TRUE(dialog);
    auto *state = dialog->findChild<QComboBox *>("statusField");
    EXPECT_FALSE(state->isEnabled());
    EXPECT_TRUE(dialog->findChild<QLabel *>("adminOnlyNote"));
    // A disabled combo box can still be changed from code; this forces "active" into it to show
    // the save ignores the field for an operator.
    state->setCurrentIndex(state->findData(int(LotStatus::active)));
    // The surrounding spaces are stored trimmed. Waiting for the trimmed "L-200" proves the save
    // completed before the unchanged archived status is checked.
    dialog->findChild<FieldBlock *>("lotNumberField")->field()->setText("  L-200 ");
    ASSERT_TRUE(pressButton(dialog, QStringLiteral("ذخیره")));
    ASSERT_TRUE(waitUntil([&] { return runSync(f.repo.lotById(lot.id))->lotNumber == QStringLiteral("L-200"); }));
    EXPECT_EQ(runSync(f.repo.lotById(lot.id))->status, LotStatus::archived);
}

// An administrator sees the restore button and goes through a confirmation. A restored lot goes
// back to building its profile, not to active.
TEST_F(PageTest, AnAdministratorRestoresAnArchivedLot)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    const ControlLot lot = f.makeLot(m);
    f.makeAnalyte(m);
    runSync(f.repo.archiveLot(lot.id));
    open();
    choose(m);
    auto *restore = page->findChild<QPushButton *>("restoreLotButton");
    ASSERT_TRUE(restore);
    restore->click();
    QDialog *confirm = openDialog(page.get(), "confirmDialog");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(pressButton(confirm, QStringLiteral("بازیابی")));
    // Polls the repository directly, so the stored status is checked independently of what the
    // page shows.
    ASSERT_TRUE(waitUntil([&] { return runSync(f.repo.lotById(lot.id))->status == LotStatus::building; }));
    ASSERT_TRUE(waitUntil([&] { return snack().contains(QStringLiteral("از آرشیو خارج شد — وضعیت: در حال ساخت پروفایل")); }));
    EXPECT_TRUE(waitUntil([&] { return lotChip(lot.id) != nullptr; }));
}

// Worked example for the CV flag. Values 100 and 115 give a mean of 107.5 and a sample SD of
// sqrt(2 * 7.5^2 / 1) ≈ 10.607, so CV ≈ 9.87 %, which is above the analyte's acceptable 5.0 %.
TEST_F(PageTest, TheFlagsAreStoredAndSurviveARestart)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    const ControlLot lot = f.makeLot(m);
    const Analyte a = f.makeAnalyte(m, "Glu", 5.0);
    runSync(f.repo.addEntry(lot.id, a.id, 100.0, false, "x"));
    runSync(f.repo.addEntry(lot.id, a.id, 115.0, false, "x")); // CV 9.87 %
    open();
    choose(m);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QCheckBox *>("flag-biochem_flag_cv") != nullptr; }));
    // With the CV flag off, no CV dot is drawn even though the CV is over the limit.
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("cv-dot-") + QString::number(a.id)));
    page->findChild<QCheckBox *>("flag-biochem_flag_cv")->click();
    // Flags are stored as the settings "1" and "0", under the same key as the check box's
    // object-name suffix.
    ASSERT_TRUE(waitUntil([&] { return runSync(f.db().getSetting("biochem_flag_cv")) == QStringLiteral("1"); }));
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget *>(QStringLiteral("cv-dot-") + QString::number(a.id)) != nullptr; }));
    // The chips are rebuilt after the flag is stored: wait for the rebuilt one.
    EXPECT_TRUE(waitUntil([&] {
        auto *chip = page->findChild<AnalyteChip *>(QStringLiteral("analyte-") + QString::number(a.id));
        // Read without the direction marks that keep the line in order.
        return chip && withoutDirectionMarks(chip->chip()->toolTip()).startsWith(QStringLiteral("CV=9.87٪ بیش از حد مجاز (5.0٪)"));
    }));

    // The label toggles as well; switching off stores "0".
    page->findChild<QPushButton *>("flagLabel-biochem_flag_westgard")->click();
    ASSERT_TRUE(waitUntil([&] { return runSync(f.db().getSetting("biochem_flag_westgard")) == QStringLiteral("1"); }));
    page->findChild<QCheckBox *>("flag-biochem_flag_westgard")->click();
    ASSERT_TRUE(waitUntil([&] { return runSync(f.db().getSetting("biochem_flag_westgard")) == QStringLiteral("0"); }));

    // Destroys the page and builds a new one, so the flags shown afterwards can only come from
    // what was stored.
    page.reset();
    open();
    // Stored flags are read asynchronously after opening, so the CV flag is awaited rather than
    // read straight away.
    EXPECT_TRUE(waitUntil([&] { return page->state().flagCv; }));
    EXPECT_FALSE(page->state().flagWestgard);
    choose(m);
    EXPECT_TRUE(waitUntil([&] {
        auto *box = page->findChild<QCheckBox *>("flag-biochem_flag_cv");
        return box && box->isChecked();
    }));
}

// The page reads the stored flags as it opens; a flag switched before they arrive keeps the
// user's choice on the screen, as in the file.
TEST_F(PageTest, AFlagSwitchedWhileTheStoredOnesAreReadKeepsTheChoice)
{
    f.signInAdmin();
    f.makeMaterial();
    runSync(f.db().setSetting("biochem_flag_westgard", "1"));
    // Built but not shown and not waited on, so the toggle below is started while the page's own
    // reads of the stored flags are still pending.
    page = std::make_unique<BiochemPage>();
    // Started without waiting; the test then observes its effect only through the stored setting.
    startDetached(page->state().toggleFlag(BiochemPageState::kFlagCv));
    ASSERT_TRUE(waitUntil([&] { return runSync(f.db().getSetting("biochem_flag_cv")) == QStringLiteral("1"); }));
    // Every read the page started has been handed back by now: later jobs resume after earlier ones.
    runSync(f.db().getSetting("biochem_flag_cv"));
    EXPECT_TRUE(page->state().flagCv);
    EXPECT_TRUE(page->state().flagWestgard); // the flag left alone shows what is stored
}

// At width 800 the page switches to the compact layout. Choosing a material swaps the list for the
// detail column, and the back button swaps them back and clears the material.
TEST_F(PageTest, CompactLayoutShowsOneSideAtATime)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    f.makeLot(m);
    f.makeAnalyte(m);
    open(800);
    EXPECT_TRUE(page->isCompactLayout());
    EXPECT_TRUE(page->materialsPanel()->isVisible());
    EXPECT_FALSE(page->detailColumn()->isVisible());
    choose(m);
    ASSERT_TRUE(waitUntil([&] { return page->detailColumn()->isVisible(); }));
    EXPECT_FALSE(page->materialsPanel()->isVisible());
    page->findChild<QPushButton *>("backButton")->click();
    ASSERT_TRUE(waitUntil([&] { return page->materialsPanel()->isVisible(); }));
    EXPECT_FALSE(page->state().material);
}

// Instead of the analyte panel, the detail area shows a message card. A material with no lot asks
// for a lot first, and one with a lot but no analyte asks for a test.
TEST_F(PageTest, MessagesInPlaceOfThePanel)
{
    f.signInAdmin();
    const qint64 bare = f.makeMaterial("Bare");
    const qint64 lotOnly = f.makeMaterial("LotOnly");
    f.makeLot(lotOnly);
    open();
    choose(bare);
    // Returns the text of the first label in the "detailMessage" card, or an empty string while no
    // such card exists.
    auto message = [&] {
        auto *card = page->findChild<AppCard *>("detailMessage");
        QLabel *label = card ? card->findChild<QLabel *>() : nullptr;
        return label ? label->text() : QString();
    };
    EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("ابتدا یک لات نامبر جدید بسازید."); }));
    choose(lotOnly);
    EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("ابتدا حداقل یک تست تعریف کنید."); }));
}

// Editing the acceptable CV. Text that is not a number, a comma decimal, or a value beyond the
// carried range is refused, each with its own message. Blank text clears the CV, and the selection
// then moves to the first analyte by name ("ALT" sorts before "Glu").
TEST_F(PageTest, EditAnAnalyteAndDeleteTheOnlyLot)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    const ControlLot lot = f.makeLot(m);
    const Analyte alt = f.makeAnalyte(m, "ALT", 4.0);
    const Analyte glu = f.makeAnalyte(m, "Glu", 2.5);
    open();
    choose(m);
    page->state().selectAnalyte(glu);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton *>("editAnalyteButton") != nullptr; }));
    page->findChild<QPushButton *>("editAnalyteButton")->click();
    QDialog *dialog = openDialog(page.get(), "editAnalyteDialog");
    ASSERT_TRUE(dialog);
    auto *cv = dialog->findChild<FieldBlock *>("cvField")->field();
    EXPECT_EQ(cv->text(), QStringLiteral("2.5"));
    // Text that is not a number the program carries is refused with its message, and nothing is stored.
    for (const QString &bad : {QStringLiteral("abc"), QStringLiteral("2,5"), QStringLiteral("1e300")}) {
        cv->setText(bad);
        ASSERT_TRUE(pressButton(dialog, QStringLiteral("ذخیره")));
        // Gives any save that was wrongly started time to reach the store before the dialog and
        // the analyte count are checked.
        QTest::qWait(30);
        EXPECT_TRUE(dialog->isVisible()) << bad.toStdString();
        EXPECT_EQ(dialog->findChild<FieldBlock *>("cvField")->error(),
                  bad == QStringLiteral("1e300") ? Numbers::outOfRangeMessage(bad) : QStringLiteral("عدد معتبر وارد کنید"));
        EXPECT_EQ(runSync(f.repo.analytes(m)).size(), 2u);
    }
    // After all the refusals, Glu still holds its original 2.5.
    for (const Analyte &a : runSync(f.repo.analytes(m))) {
        if (a.id == glu.id) {
            EXPECT_EQ(a.acceptableCv, 2.5);
        }
    }
    // An emptied field clears the acceptable CV.
    cv->setText("  ");
    ASSERT_TRUE(pressButton(dialog, QStringLiteral("ذخیره")));
    ASSERT_TRUE(waitUntil([&] {
        for (const Analyte &a : runSync(f.repo.analytes(m)))
            if (a.id == glu.id)
                return !a.acceptableCv.has_value();
        return false;
    }));
    // The selection returns to the first analyte by name.
    ASSERT_TRUE(waitUntil([&] { return page->state().analyte && page->state().analyte->id == alt.id; }));

    // Deleting the material's only lot leaves an empty lot list, no selected lot, no stored lot,
    // and the message card again.
    page->findChild<QPushButton *>("deleteLotButton")->click();
    QDialog *confirm = openDialog(page.get(), "confirmDialog");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(pressButton(confirm, QStringLiteral("حذف")));
    ASSERT_TRUE(waitUntil([&] { return page->state().lots.empty() && !page->state().lot; }));
    EXPECT_FALSE(runSync(f.repo.lotById(lot.id)));
    EXPECT_TRUE(waitUntil([&] { return page->findChild<AppCard *>("detailMessage") != nullptr; }));
}

// A lot made from the "new lot" chip becomes the selected lot, starts as building, and the analyte
// panel is rebuilt for it.
TEST_F(PageTest, ANewLotIsSelectedAndItsPanelShown)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    const ControlLot old = f.makeLot(m, "OLD-1");
    f.makeAnalyte(m);
    open();
    choose(m);
    page->findChild<Chip *>("newLotChip")->click();
    QDialog *dialog = nullptr;
    // The dialog's object name is not known here, so the poll takes any visible QDialog child; if
    // several are visible, the last one found wins.
    ASSERT_TRUE(waitUntil([&] {
        for (QDialog *d : page->findChildren<QDialog *>())
            if (d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    // The first FieldBlock in the dialog is taken to be the lot number field.
    dialog->findChild<FieldBlock *>()->field()->setText("NEW-2");
    ASSERT_TRUE(pressButton(dialog, QStringLiteral("ساخت لات")));
    ASSERT_TRUE(waitUntil([&] { return page->state().lot && page->state().lot->lotNumber == QStringLiteral("NEW-2"); }));
    EXPECT_NE(page->state().lot->id, old.id);
    EXPECT_EQ(page->state().lot->status, LotStatus::building);
    ASSERT_TRUE(waitUntil([&] { return page->detail() && page->detail()->state().lot().lotNumber == QStringLiteral("NEW-2"); }));
}

// After a result is added from the panel the page takes the flags of that one analyte from the
// evaluation; they must be what a full read of the lot gives, and the chips those of a page
// opened afresh.
TEST_F(PageTest, AfterEachAddTheFlagsAreThoseOfAFullRead)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    const ControlLot lot = f.makeLot(m);
    const Analyte glu = f.makeAnalyte(m, "Glu", 1.0);
    const Analyte urea = f.makeAnalyte(m, "Urea", 1.0);
    // Both analytes get a manual profile, so their evaluation has a set mean and SD from the
    // start.
    f.manualProfile(lot, glu);
    f.manualProfile(lot, urea);
    // Stored series with open and closed violations on both analytes and a result not confirmed.
    std::vector<qint64> gluIds;
    for (double v : {100.0, 107.0, 101.3, 104.5, 104.6, 99.1})
        gluIds.push_back(runSync(f.repo.addEntry(lot.id, glu.id, v, false, "x")));
    runSync(f.repo.addEntry(lot.id, glu.id, 93.0, true, "x"));
    for (double v : {100.0, 93.5, 102.2})
        runSync(f.repo.addEntry(lot.id, urea.id, v, false, "x"));
    BiochemService service(f.repo);
    runSync(service.evaluate(lot, glu, true));
    runSync(service.evaluate(lot, urea, true));
    // gluIds[1] is the 107.0 result; recording an action on it gives the stored series a closed
    // violation alongside the open ones.
    runSync(f.repo.recordCorrectiveAction(QStringLiteral("recalibrated"), gluIds[1], QStringLiteral("x")));
    // Both flags are switched on before the page opens, so the chip tooltips carry the CV and
    // Westgard notes compared at the end.
    runSync(f.db().setSetting(BiochemPageState::kFlagCv, QStringLiteral("1")));
    runSync(f.db().setSetting(BiochemPageState::kFlagWestgard, QStringLiteral("1")));

    open();
    choose(m);
    page->state().selectAnalyte(glu);
    // The panel must be loaded for Glu and have its recorder ready; entering a value earlier could
    // be lost or go to the wrong analyte.
    ASSERT_TRUE(waitUntil([&] {
        AnalyteDetail *d = page->detail();
        return d && d->state().analyte().id == glu.id && !d->state().loading && d->state().recorder.has_value();
    }));
    // Compares the page's per-analyte status with a fresh repository read and describes every
    // mismatch. An empty string means they agree. CV is compared exactly and printed to 17
    // significant digits, so even a last-bit difference shows in the message.
    auto differences = [&] {
        const std::map<qint64, AnalyteStatus> full = runSync(f.repo.lotAnalyteStatus(lot.id));
        const std::map<qint64, AnalyteStatus> &shown = page->state().status;
        QStringList out;
        if (shown.size() != full.size())
            out << QStringLiteral("%1 analytes shown, %2 read").arg(shown.size()).arg(full.size());
        for (const auto &[id, s] : full) {
            const auto it = shown.find(id);
            if (it == shown.end())
                out << QStringLiteral("analyte %1 missing").arg(id);
            else if (it->second.cv != s.cv || it->second.n != s.n || it->second.openViolations != s.openViolations)
                out << QStringLiteral("analyte %1: cv %2 n %3 open %4, read cv %5 n %6 open %7")
                           .arg(id)
                           .arg(it->second.cv, 0, 'g', 17)
                           .arg(it->second.n)
                           .arg(it->second.openViolations)
                           .arg(s.cv, 0, 'g', 17)
                           .arg(s.n)
                           .arg(s.openViolations);
        }
        return out.join(QStringLiteral("; "));
    };
    ASSERT_TRUE(waitUntil([&] { return differences().isEmpty(); })) << differences().toStdString();
    // The starting point must already have an open violation on Glu, so the adds below change a
    // non-trivial count.
    ASSERT_GT(page->state().status.at(glu.id).openViolations, 0);

    // none: no confirmation dialog is expected; confirm: the result is kept; notConfirmed: the
    // first corrective action is ticked and the result is left out.
    enum class Answer { none, confirm, notConfirmed };
    const struct {
        const char *value;
        Answer answer;
    } adds[] = {
        {"107", Answer::confirm},      // a reject kept in the calculations: one more open violation
        {"100.4", Answer::none},       // clean
        {"104.5", Answer::confirm},    // a warning
        {"93", Answer::notConfirmed},  // out of the calculations, its action closes its violations
        {"101.7", Answer::none},
    };
    for (const auto &add : adds) {
        AnalyteDetail *panel = page->detail();
        ASSERT_TRUE(panel);
        // The point count before the add; the save is done only when it has grown and `saving` is
        // false.
        const qsizetype before = panel->state().qc->points.size();
        panel->valueField()->setText(QString::fromLatin1(add.value));
        QTest::keyClick(panel->valueField(), Qt::Key_Return);
        if (add.answer != Answer::none) {
            auto *dialog = openDialog<ViolationConfirmDialog>(page.get());
            ASSERT_TRUE(dialog) << add.value;
            if (add.answer == Answer::notConfirmed) {
                // Ticking the first action box before rejecting records an action with the result,
                // the case that closes its violations.
                dialog->actionFields()->checkBoxes().front()->click();
                dialog->rejectButton()->click();
            } else {
                dialog->confirmButton()->click();
            }
        }
        ASSERT_TRUE(waitUntil([&] { return !panel->state().saving && panel->state().qc->points.size() > before; }))
            << add.value;
        // The panel's own n after the add is the value the page's Glu status must reach before the
        // two are compared.
        const qint64 n = panel->state().qc->stats.n;
        ASSERT_TRUE(waitUntil([&] {
            const auto it = page->state().status.find(glu.id);
            // Both conditions are needed: n shows the page has taken in this add, and an empty
            // difference shows the rest agrees with a full read.
            return it != page->state().status.end() && it->second.n == n && differences().isEmpty();
        })) << add.value << ": " << differences().toStdString();
    }

    // The chips as a page that reads everything afresh shows them.
    auto tooltips = [](BiochemPage &p, std::initializer_list<qint64> ids) {
        QStringList out;
        for (qint64 id : ids) {
            auto *chip = p.findChild<AnalyteChip *>(QStringLiteral("analyte-") + QString::number(id));
            out << (chip ? chip->chip()->toolTip() : QStringLiteral("no chip"));
        }
        return out;
    };
    // A second page on the stack reads everything from storage; its tooltips are the reference for
    // the ones updated add by add.
    BiochemPage fresh;
    fresh.resize(1300, 900);
    fresh.show();
    // Waits for the Westgard flag as well as the load, since the flags arrive separately and
    // change the tooltips.
    ASSERT_TRUE(waitUntil([&] { return !fresh.state().loading && fresh.state().flagWestgard; }));
    // The fixture made just one material, so the front of the list is it.
    runSync(fresh.state().selectMaterial(fresh.state().materials.front()));
    ASSERT_TRUE(waitUntil([&] { return tooltips(fresh, {glu.id, urea.id}) == tooltips(*page, {glu.id, urea.id}); }))
        << tooltips(*page, {glu.id, urea.id}).join(" | ").toStdString() << " / "
        << tooltips(fresh, {glu.id, urea.id}).join(" | ").toStdString();
    // The Glu chip still names a Westgard violation, so the comparison above is not between two
    // tooltips without notes.
    EXPECT_TRUE(tooltips(fresh, {glu.id}).front().contains(QStringLiteral("نقض وستگارد")));
}

// The row buttons of the materials, the lot and the test, kept through a switch of theme, show
// the new theme's colour: those in the muted grey and the compact back button alike.
TEST_F(PageTest, TheRowButtonsTakeTheNewThemesColour)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    f.makeLot(m);
    const Analyte glu = f.makeAnalyte(m, "Glu", 2.5);
    AppTheme::apply(AppTheme::light());
    open();
    choose(m);
    page->state().selectAnalyte(glu);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton *>("editAnalyteButton") != nullptr; }));
    AppTheme::apply(AppTheme::dark());
    // Lets the theme change propagate to the existing widgets before the icons are read.
    QCoreApplication::processEvents();
    // Icons are compared as 20×20 images, since QIcon objects themselves do not compare by
    // content.
    const auto image = [](const QIcon &icon) { return icon.pixmap(20, 20).toImage(); };
    struct Case {
        QString button, icon;
        // A pointer to an AppTheme member function, so each case names the colour role it uses
        // without fixing a theme.
        QColor (AppTheme::*color)() const;
    };
    const Case cases[] = {
        {QStringLiteral("pin-") + QString::number(m), QStringLiteral("push_pin"), &AppTheme::muted},
        {QStringLiteral("archiveLotButton"), QStringLiteral("archive"), &AppTheme::muted},
        {QStringLiteral("editLotButton"), QStringLiteral("edit"), &AppTheme::muted},
        {QStringLiteral("editAnalyteButton"), QStringLiteral("edit"), &AppTheme::muted},
        {QStringLiteral("backButton"), QStringLiteral("arrow_forward"), &AppTheme::text},
    };
    for (const Case &c : cases) {
        // `findChild` also returns hidden widgets, so buttons not currently on screen are still
        // checked.
        auto *button = page->findChild<QPushButton *>(c.button);
        ASSERT_NE(button, nullptr) << c.button.toStdString();
        EXPECT_EQ(image(button->icon()), image(tintedIcon(c.icon, (AppTheme::dark().*c.color)()))) << c.button.toStdString();
        EXPECT_NE(image(button->icon()), image(tintedIcon(c.icon, (AppTheme::light().*c.color)()))) << c.button.toStdString();
    }
    // Theme state is global; restoring the light theme keeps later tests from starting in dark.
    AppTheme::apply(AppTheme::light());
}


// A test's name cut to the page's width, on its chip and in the label of the value field, keeps
// its "…" at the end of the name as it reads: after the last shown letter of a Latin name (at its
// right), after the last shown word of a Persian one (at its left), also one that begins with a
// Latin word; in the label the name follows "مقدار جدید" from the right.
TEST_F(PageTest, ACutTestNameKeepsItsEllipsisAtTheNamesEnd)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    f.makeLot(m);
    // Each case supplies a name, its first word and its reading direction; one analyte is made per
    // case on the same material.
    const QList<CutNameCase> cases = cutNameCases();
    std::vector<qint64> ids;
    for (const CutNameCase &c : cases)
        ids.push_back(f.makeAnalyte(m, c.name).id);
    open(1300);
    choose(m);
    // U+2026, the single-character horizontal ellipsis, as inserted by elision.
    const QString ellipsis(QChar(0x2026));
    for (size_t i = 0; i < ids.size(); ++i) {
        const CutNameCase &c = cases[qsizetype(i)];
        AnalyteChip *chip = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            chip = page->findChild<AnalyteChip *>(QStringLiteral("analyte-") + QString::number(ids[i]));
            // Waits until the chip's text is actually cut; before layout settles, the full name
            // may still be shown.
            return chip && chip->chip()->shownText().contains(ellipsis);
        })) << c.name.toStdString();
        const QString drawn = chip->chip()->drawnText();
        // Checks the painted order: the first word comes before the ellipsis, read in the name's
        // own direction, under the chip's layout direction and font.
        EXPECT_TRUE(readsInOrder(drawn, {c.firstWord, ellipsis}, c.rightToLeft, chip->chip()->layoutDirection(),
                                 chip->chip()->font()))
            << drawn.toStdString();
        // Clicking the chip opens that analyte's panel, whose value label carries the same name.
        chip->chip()->click();
        ElidedLabel *label = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            label = page->detail() ? page->detail()->findChild<ElidedLabel *>(QStringLiteral("valueLabel")) : nullptr;
            // The label must be elided and belong to this case: the full text holds the whole
            // name, and the shown text still holds its first word.
            return label && label->isElided() && withoutDirectionMarks(label->fullText()).contains(c.name) &&
                   label->text().contains(c.firstWord);
        })) << c.name.toStdString();
        const QString shown = label->text();
        // Read right to left, the label's Persian prefix comes before the name, and the name's
        // first word comes before its ellipsis.
        EXPECT_TRUE(readsInOrder(shown, {QStringLiteral("جدید"), c.firstWord}, true, Qt::LayoutDirectionAuto, label->font()))
            << shown.toStdString();
        EXPECT_TRUE(readsInOrder(shown, {c.firstWord, ellipsis}, c.rightToLeft, Qt::LayoutDirectionAuto, label->font()))
            << shown.toStdString();
    }
}
