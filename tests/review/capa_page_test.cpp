/*
 * Checks the CAPA page, which lists open Westgard violations and the history of corrective
 * actions, and its resolve dialog, which stores a cause, an action and a verifier for one
 * violation. Each test seeds rows through Seed into the UI fixture's database, opens the page and
 * waits for loading to end. It then drives the dialog through its fields and buttons and reads
 * labels by object name. The write waits on the shared evaluation gate for the violation's lot and
 * analyte, so a held lease keeps the dialog in its saving state. Further tests cover stale
 * violations, the 50-entry history cap, lazily built long lists, and card heights after resizing
 * and theme changes.
 */
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/field_block.h"
#include "core/widgets/growing_list.h"
#include "core/widgets/snack_bar.h"
#include "features/biochemistry/evaluation_gate.h"
#include "features/capa/capa_page.h"
#include "features/capa/resolve_dialog.h"
#include "review/review_fixture.h"
#include "support/biochem_fixture.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include "core/widgets/text_area.h"
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace qc::test {
namespace {

// The whole text of a label (an elided one shows less).
QString shownText(QLabel *l)
{
    // An elided label paints only part of its text, so its full text is read instead, letting
    // tests compare whole strings.
    if (auto *e = qobject_cast<ElidedLabel *>(l))
        return e->fullText();
    return l->text();
}

// Every test starts from one material, lot and analyte, a rejected entry of 107 from a day before
// kNow, and one open 2:2s violation with a probable-error text.
class CapaPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        material = seed.material("Control N");
        lot = seed.lot(material, "L1");
        analyte = seed.analyte(material, "Glu");
        entry = seed.entry(lot, analyte, 107, kNow - kDay, QStringLiteral("reject"));
        // false leaves this violation open; the history test passes true to seed a resolved one.
        violation = seed.violation(entry, "2_2s", "reject", kNow - kDay, false, QStringLiteral("خطای سیستماتیک"));
    }

    void showPage()
    {
        page = std::make_unique<CapaPage>();
        page->resize(1000, 800);
        page->show();
        // Tests read the page only after loading ends, when its lists are filled.
        ASSERT_TRUE(waitUntil([&] { return !page->state().loading; }));
    }
    ResolveDialog *openResolve(int index = 0)
    {
        auto buttons = page->findChildren<QPushButton *>(QStringLiteral("resolveButton"));
        // Returns nullptr when there are no more than index resolve buttons, for example once the
        // open list is empty.
        if (index >= buttons.size())
            return nullptr;
        buttons.at(index)->click();
        return openDialog<ResolveDialog>(page.get());
    }
    void type(ResolveDialog *d, const QString &cause, const QString &action, const QString &verifier)
    {
        d->causeField()->setPlainText(cause);
        d->actionField()->setPlainText(action);
        d->verifierField()->setText(verifier);
    }
    QStringList labels(const QString &name)
    {
        QStringList out;
        // Only visible labels in the page's own window count, which leaves out the open dialog's
        // labels and hidden ones; direction marks are stripped so plain strings can be compared.
        for (QLabel *l : page->findChildren<QLabel *>(name))
            if (!l->isHidden() && l->window() == page.get())
                out << withoutDirectionMarks(shownText(l));
        return out;
    }
    // Counts stored corrective actions straight from the table, independent of what the page
    // shows.
    qint64 actionRows() { return seed.count(QStringLiteral("SELECT COUNT(*) FROM corrective_actions")); }

    FixedTime time;
    UiFixture ui;
    // Members are built in declaration order, and seed is declared after ui because it is built on
    // ui.database.
    Seed seed{ui.database};
    std::unique_ptr<CapaPage> page;
    // Ids of the rows seeded in SetUp, used by every test.
    qint64 material = 0, lot = 0, analyte = 0, entry = 0, violation = 0;
};

// The open list shows the 1:2s warning from kNow first, then the setup's older 2:2s; the history
// shows the resolved 1:3s action with a verifier, then an action tied to no violation.
TEST_F(CapaPageTest, ListsTheOpenViolationsAndTheHistory)
{
    const qint64 other = seed.entry(lot, analyte, 104, kNow, QStringLiteral("warning"));
    seed.violation(other, "1_2s", "warning", kNow); // no probable error
    const qint64 gone = seed.violation(entry, "1_3s", "reject", kNow - kDay, true);
    seed.action(gone, QStringLiteral("old cause"), QStringLiteral("old action"), kNow - 2 * kDay, QStringLiteral("Sara"));
    seed.action(std::nullopt, QStringLiteral("c"), QStringLiteral("a"), kNow - 3 * kDay);
    showPage();
    // The count in the title matches the two open violations.
    EXPECT_EQ(labels("openTitle"), QStringList{QStringLiteral("نقض\u200cهای در انتظار رسیدگی (2)")});
    EXPECT_EQ(labels("violationTitle"), (QStringList{"Control N - Glu", "Control N - Glu"}));
    // An empty probable error leaves nothing between the separators in the first detail line.
    EXPECT_EQ(labels("violationDetail"),
              (QStringList{"قانون 1:2s\u2007|\u2007 | لات L1\u2007|\u20071403/01/22", "قانون 2:2s\u2007|\u2007خطای سیستماتیک | لات L1\u2007|\u20071403/01/21"}));
    // An action with no violation shows dashes in place of the material, analyte and rule.
    EXPECT_EQ(labels("actionTitle"), (QStringList{"Control N - Glu | قانون 1:3s", "- - -"}));
    // Without a verifier, the detail ends after the action.
    EXPECT_EQ(labels("actionDetail"), (QStringList{"علت: old cause — اقدام: old action — تأیید: Sara", "علت: c — اقدام: a"}));
}

TEST_F(CapaPageTest, ResolvingStoresTrimmedTextsAndMovesTheViolationToTheHistory)
{
    showPage();
    QPointer<ResolveDialog> d = openResolve();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("اقدام اصلاحی — قانون 2:2s"));
    EXPECT_EQ(withoutDirectionMarks(d->findChild<QLabel *>(QStringLiteral("resolveContext"))->text()),
              QStringLiteral("Control N - Glu | لات L1\u2007|\u2007مقدار 107.0"));

    // Blanks only: refused with both messages, nothing stored.
    type(d, QStringLiteral("  \n "), QStringLiteral(" "), QString());
    // Whitespace-only cause and action both count as empty, so both errors show at once.
    d->actionButton()->click();
    EXPECT_EQ(d->causeError(), QStringLiteral("علت را وارد کنید"));
    EXPECT_EQ(d->actionError(), QStringLiteral("اقدام را وارد کنید"));
    // The short wait gives any write time to happen before checking that nothing was stored.
    QTest::qWait(50);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(actionRows(), 0);

    // Cause and action are trimmed of spaces, tabs and newlines; a verifier of spaces only ends up
    // empty.
    type(d, QStringLiteral("  reagent lot  "), QStringLiteral("\trecalibrated\n"), QStringLiteral("   "));
    d->actionButton()->click();
    // Resolving moves the violation out of the open list and into the history.
    ASSERT_TRUE(waitUntil([&] { return labels("violationTitle").isEmpty() && !labels("actionTitle").isEmpty(); }));
    const sqlite::Row stored = seed.query(QStringLiteral("SELECT * FROM corrective_actions")).at(0);
    EXPECT_EQ(stored.value("cause").toString(), QStringLiteral("reagent lot"));
    EXPECT_EQ(stored.value("action").toString(), QStringLiteral("recalibrated"));
    // The stored verifier is compared with an empty QString value.
    EXPECT_EQ(stored.value("verified_by"), QVariant(QString()));
    EXPECT_EQ(seed.count(QStringLiteral("SELECT resolved FROM westgard_violations WHERE id = ?"), {violation}), 1);
    EXPECT_EQ(labels("actionDetail"), QStringList{QStringLiteral("علت: reagent lot — اقدام: recalibrated")});
    // The open list shows its empty placeholder once the last violation is resolved.
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("openEmpty"))->isHidden());
}

TEST_F(CapaPageTest, WhileTheWriteRunsTheDialogStaysAndASecondPressAddsNothing)
{
    showPage();
    // Another piece of work holds the pair: the write waits for it.
    EvaluationGate::Lease held = runSync(EvaluationGate::shared().acquire(lot, analyte));
    // The lease on the same lot and analyte was taken before the dialog opened, so the dialog's
    // write must wait for it.
    QPointer<ResolveDialog> d = openResolve();
    ASSERT_NE(d, nullptr);
    type(d, QStringLiteral("cause"), QStringLiteral("action"), QStringLiteral("Reza"));
    d->actionButton()->click();
    // saving stays true until the gate is released.
    EXPECT_TRUE(d->saving());
    EXPECT_FALSE(d->actionButton()->isEnabled());
    EXPECT_FALSE(d->cancelButton()->isEnabled());
    // None of these three attempts may close the dialog or queue a second row.
    d->actionButton()->click();
    d->cancelButton()->click();
    d->reject(); // Escape
    QTest::qWait(50);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(actionRows(), 0);
    // Releasing the lease lets the single queued write finish.
    held.release();
    ASSERT_TRUE(waitUntil([&] { return labels("violationTitle").isEmpty(); }));
    EXPECT_EQ(actionRows(), 1);
}

// A violation marked resolved in the meantime and a deleted one both make the write store nothing;
// the page shows an info snack and reloads the list.
TEST_F(CapaPageTest, AViolationClosedOrReplacedMeanwhileStoresNothingAndTheListIsReadAgain)
{
    for (const char *change : {"UPDATE westgard_violations SET resolved = 1 WHERE id = ?",
                               "DELETE FROM westgard_violations WHERE id = ?"}) {
        SCOPED_TRACE(change);
        // Each round starts from a fresh open violation, and showPage replaces the previous page.
        seed.exec(QStringLiteral("DELETE FROM westgard_violations"));
        violation = seed.violation(entry, "2_2s", "reject", kNow - kDay);
        showPage();
        QPointer<ResolveDialog> d = openResolve();
        ASSERT_NE(d, nullptr);
        // The row is changed after the dialog opened, so the dialog still refers to a violation
        // that is no longer open.
        seed.exec(QString::fromLatin1(change), {violation});
        type(d, QStringLiteral("cause"), QStringLiteral("action"), QString());
        d->actionButton()->click();
        // The dialog may be deleted once it closes, so the QPointer is checked before isVisible.
        ASSERT_TRUE(waitUntil([&] { return (!d || !d->isVisible()) && SnackBar::current(page.get()); }));
        EXPECT_EQ(actionRows(), 0);
        SnackBar *snack = SnackBar::current(page.get());
        EXPECT_EQ(snack->message(), QStringLiteral("این نقض دیگر باز نیست؛ فهرست به\u200cروز شد"));
        // The snack uses the info color, not an error color.
        EXPECT_EQ(snack->color(), std::optional<QColor>(colors::info));
        ASSERT_TRUE(waitUntil([&] { return labels("violationTitle").isEmpty(); }));
    }
}

TEST_F(CapaPageTest, CancelStoresNothingAndTheHistoryShowsTheFiftyNewest)
{
    // Adds 55 actions on the setup violation at times one apart, so the last one added is the
    // newest.
    for (int i = 0; i < 55; ++i)
        seed.action(violation, QString::number(i), QStringLiteral("a"), kNow - kDay + i);
    showPage();
    // Only 50 history entries are built, newest first, so action "54" heads the list.
    EXPECT_EQ(page->findChildren<QWidget *>(QStringLiteral("actionEntry")).size(), 50);
    EXPECT_EQ(labels("actionDetail").front(), QStringLiteral("علت: 54 — اقدام: a"));
    QPointer<ResolveDialog> d = openResolve();
    ASSERT_NE(d, nullptr);
    type(d, QStringLiteral("cause"), QStringLiteral("action"), QString());
    // Cancel closes without writing: the count stays at 55 and the violation stays open.
    d->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !d || !d->isVisible(); }));
    EXPECT_EQ(actionRows(), 55);
    EXPECT_EQ(labels("violationTitle").size(), 1);
}

TEST_F(CapaPageTest, ALongOpenListIsBuiltAsItScrollsIntoView)
{
    // Adds 300 warnings at kNow - 1 down to kNow - 300 to the setup's violation, 301 open in all.
    seed.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                             "INSERT INTO westgard_violations(entry_id, rule, verdict, resolved, created_at) "
                             "SELECT ?, '1_2s', 'warning', 0, ? - i FROM n"),
              {entry, kNow});
    showPage();
    GrowingList *list = page->openList();
    EXPECT_EQ(list->count(), 301);
    // Not every card is built when the page first shows.
    EXPECT_LT(list->built(), 301);
    const int before = list->built();
    auto *bar = page->scrollArea()->verticalScrollBar();
    // Scrolls to the bottom up to 40 times, pausing so that newly built cards extend the scroll
    // range, until all 301 exist.
    for (int i = 0; i < 40 && list->built() < 301; ++i) {
        bar->setValue(bar->maximum());
        QTest::qWait(20);
    }
    EXPECT_GT(list->built(), before);
    EXPECT_EQ(list->built(), 301);
}

// Every open violation card takes the height its wrapped text needs at the width it has, after a
// narrower window and after each change of theme.
TEST_F(CapaPageTest, CardsFitTheirTextAfterAResizeAndAThemeSwitch)
{
    // Six repeats make a detail text long enough to wrap.
    const QString cause = QString(QStringLiteral("خطای سیستماتیک در کالیبراسیون دستگاه ")).repeated(6);
    for (int i = 0; i < 6; ++i)
        seed.violation(entry, "1_3s", "reject", kNow - i * 1000, false, cause);
    // Starts in the light theme so that the later switches change the styling.
    AppTheme::apply(AppTheme::light());
    showPage();
    // True when all 7 cards exist, each card's height equals its heightForWidth, its detail label
    // is at least as tall as it needs, and each card fills its parent's width. It also records the
    // height of a detail that holds the long cause.
    auto fits = [&](int *detailHeight) {
        const QList<QWidget *> cards = page->findChildren<QWidget *>(QStringLiteral("openViolation"));
        if (cards.size() != 7)
            return false;
        for (QWidget *card : cards) {
            auto *detail = card->findChild<QLabel *>(QStringLiteral("violationDetail"));
            if (!detail || card->height() != card->heightForWidth(card->width()) ||
                detail->height() < detail->heightForWidth(detail->width()) ||
                card->width() != card->parentWidget()->width())
                return false;
            if (detailHeight && withoutDirectionMarks(detail->text()).contains(QStringLiteral("کالیبراسیون")))
                *detailHeight = detail->height();
        }
        return true;
    };
    int wide = 0, narrow = 0;
    ASSERT_TRUE(waitUntil([&] { return fits(&wide); }));
    page->resize(560, 800);
    // At the narrower width, the long cause must wrap onto more lines, so the detail grows taller.
    ASSERT_TRUE(waitUntil([&] { return fits(&narrow) && narrow > wide; })) << wide << " " << narrow;
    // The cards must still fit after switching to the dark theme and then back to the light one.
    for (const bool dark : {true, false}) {
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
        EXPECT_TRUE(waitUntil([&] { return fits(nullptr); })) << dark;
    }
    page->resize(1000, 800);
    int again = 0;
    // Back at the first width, the detail height returns exactly to its first value.
    EXPECT_TRUE(waitUntil([&] { return fits(&again) && again == wide; })) << wide << " " << again;
}

} // namespace
} // namespace qc::test
