#include "core/database/row_gone.h"
#include "core/widgets/field_block.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/form_dialog.h"
#include "core/utils/numbers.h"
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/icons.h"
#include "core/widgets/scroll_keeper.h"
#include "core/widgets/snack_bar.h"
#include "features/biochemistry/panel/analyte_detail_panel.h"
#include "features/biochemistry/panel/corrective_action_fields.h"
#include "features/biochemistry/panel/entry_list_view.h"
#include "features/biochemistry/evaluation_gate.h"
#include "features/biochemistry/dialogs/profile_dialog.h"
#include "features/biochemistry/dialogs/violation_dialog.h"
#include "support/biochem_fixture.h"
#include "support/failing_file.h"
#include "support/other_connection.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QLayout>
#include <QScrollBar>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace qc;
using namespace qc::test;

namespace {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.signInAdmin();
        materialId = f.makeMaterial();
        lot = f.makeLot(materialId);
        analyte = f.makeAnalyte(materialId);
    }

    AnalyteDetail *open()
    {
        window = std::make_unique<QScrollArea>();
        window->setWidgetResizable(true);
        window->resize(1100, 900);
        changes = 0;
        panel = new AnalyteDetail(lot, analyte, [this] { ++changes; });
        window->setWidget(panel);
        window->show();
        EXPECT_TRUE(waitUntil([&] { return !panel->state().loading && panel->state().recorder.has_value(); }));
        return panel;
    }

    // Types a value and presses Enter, as a user does.
    void type(const QString &text)
    {
        panel->valueField()->setFocus();
        panel->valueField()->clear();
        // Key events carry the characters (also Persian digits, which QTest::keyClicks cannot type).
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(panel->valueField(), &press);
        }
        QTest::keyClick(panel->valueField(), Qt::Key_Return);
    }
    void typeAndWait(const QString &text)
    {
        const int before = changes;
        type(text);
        ASSERT_TRUE(waitUntil([&] { return !panel->state().saving && changes > before; })) << text.toStdString();
    }

    std::vector<Entry> stored() { return runSync(f.repo.entries(lot.id, analyte.id)); }

    // The results list, newest first, as the user meets it: rows, their buttons and tooltips.
    using Button = EntryRowDelegate::Button;
    int rowCount() const { return panel->entryList()->rowCount(); }
    bool hasButton(int row, Button b) const { return !panel->entryList()->buttonRect(row, b).isNull(); }
    void click(int row, Button b)
    {
        const QRect r = panel->entryList()->buttonRect(row, b);
        ASSERT_FALSE(r.isNull());
        QTest::mouseClick(panel->entryList(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    QString tip(int row, Button b) const
    {
        const QPoint at = panel->entryList()->buttonRect(row, b).center();
        QHelpEvent help(QEvent::ToolTip, at, panel->entryList()->mapToGlobal(at));
        QCoreApplication::sendEvent(panel->entryList(), &help);
        return QToolTip::text();
    }
    qint64 openViolations()
    {
        return f.database.sync([](sqlite::Connection &c) {
            return c.query("SELECT COUNT(*) AS n FROM westgard_violations WHERE resolved = 0").front().value("n").toLongLong();
        });
    }
    QString snack() const
    {
        SnackBar *s = SnackBar::current(panel);
        return s ? s->message() : QString();
    }
    std::optional<QColor> snackColor() const
    {
        SnackBar *s = SnackBar::current(panel);
        return s ? s->color() : std::nullopt;
    }

    BiochemFixture f;
    qint64 materialId = 0;
    ControlLot lot;
    Analyte analyte;
    std::unique_ptr<QScrollArea> window;
    AnalyteDetail *panel = nullptr;
    int changes = 0;
};

} // namespace

TEST_F(PanelTest, TwentyValuesBuildTheProfileAndTurnTheLotActive)
{
    open();
    EXPECT_TRUE(panel->findChild<QWidget *>("profileNotice"));
    EXPECT_EQ(panel->state().recorder, QStringLiteral("مدیر سیستم"));
    for (int i = 0; i < 19; ++i)
        typeAndWait(QString::number(100 + (i % 5) - 2));
    // No profile yet: no dialog, no message, no verdicts stored.
    EXPECT_EQ(panel->state().qc->remaining, 1);
    EXPECT_TRUE(panel->findChild<QLabel *>("profileNoticeText")->text().contains(QStringLiteral("1 داده دیگر")));
    EXPECT_EQ(runSync(f.repo.lotById(lot.id))->status, LotStatus::building);
    typeAndWait("100");
    EXPECT_TRUE(panel->state().qc->hasProfile);
    EXPECT_FALSE(panel->findChild<QWidget *>("profileNotice"));
    EXPECT_EQ(runSync(f.repo.lotById(lot.id))->status, LotStatus::active);
    const auto entries = stored();
    ASSERT_EQ(entries.size(), 20u);
    for (const Entry &e : entries) {
        EXPECT_EQ(e.recordedBy, QStringLiteral("مدیر سیستم"));
        EXPECT_TRUE(e.verdict.has_value());
    }
    EXPECT_TRUE(panel->valueField()->text().isEmpty());
    EXPECT_EQ(rowCount(), 20);
}

TEST_F(PanelTest, ValuesThatAreNotNumbersAreRefusedAndKept)
{
    f.manualProfile(lot, analyte);
    open();
    const QString notANumber = QStringLiteral("یک عدد معتبر وارد کنید");
    const struct {
        QString text;
        QString message;
    } cases[] = {{"12,5", notANumber}, {QStringLiteral("۱۲"), notANumber}, {"NaN", notANumber}, {"abc", notANumber},
                 {"1e300", Numbers::outOfRangeMessage("1e300")}, {"-1e300", Numbers::outOfRangeMessage("-1e300")},
                 {"1e308", Numbers::outOfRangeMessage("1e308")}, {"1e-400", Numbers::outOfRangeMessage("1e-400")}};
    for (const auto &c : cases) {
        type(c.text);
        EXPECT_EQ(snack(), c.message) << c.text.toStdString();
        EXPECT_EQ(panel->valueField()->text(), c.text);
        // Nothing is judged: no confirmation dialog opens.
        EXPECT_FALSE(panel->window()->findChild<QDialog *>()) << c.text.toStdString();
    }
    EXPECT_TRUE(stored().empty());
    typeAndWait(" 101 ");
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().front().value, 101.0);
}

TEST_F(PanelTest, AStoreThatFailsSaysSoAndKeepsTheTypedValue)
{
    f.manualProfile(lot, analyte);
    open();
    typeAndWait("100");
    f.database.sync([](sqlite::Connection &c) {
        c.execBatch("CREATE TRIGGER refuse BEFORE UPDATE ON entries BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    });
    type("100.5");
    ASSERT_TRUE(waitUntil([&] { return !panel->state().saving && !snack().isEmpty(); }));
    // SQLite's own words follow a Persian sentence, never alone.
    EXPECT_EQ(withoutDirectionMarks(snack()),
              QStringLiteral("ثبت نتیجه انجام نشد: خطایی در پایگاه داده رخ داد (disk is full)"));
    EXPECT_EQ(snackColor(), colors::error);
    EXPECT_EQ(panel->valueField()->text(), QStringLiteral("100.5"));
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(panel->saveButton()->isEnabled());
}

TEST_F(PanelTest, AValueBeyondThreeSdAsksAndEachAnswerStoresWhatItSays)
{
    f.manualProfile(lot, analyte);
    open();

    // Cancel: nothing stored, the text stays.
    type("107");
    auto *dialog = openDialog<ViolationConfirmDialog>(panel);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("این نتیجه قوانین وستگارد را نقض می\u200cکند"));
    dialog->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->state().saving; }));
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(panel->valueField()->text(), QStringLiteral("107"));

    // Not confirmed: an action is required; then it is stored outside the calculations.
    type("107");
    dialog = openDialog<ViolationConfirmDialog>(panel);
    ASSERT_TRUE(dialog);
    dialog->rejectButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->errorLabel()->isHidden());
    QList<QCheckBox *> boxes = dialog->actionFields()->checkBoxes();
    ASSERT_EQ(boxes.size(), 3); // random error: three suggestions
    boxes[1]->click();
    boxes[0]->click();
    EXPECT_TRUE(dialog->errorLabel()->isHidden());
    QTest::keyClicks(dialog->actionFields()->textField(), "   ");
    dialog->rejectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->state().saving && stored().size() == 1; }));
    Entry e = stored().back();
    EXPECT_TRUE(e.isRejected);
    // ticked second, then first: stored in the order of the list, blanks dropped
    EXPECT_EQ(e.correctiveAction, QStringLiteral("تکرار کنترل با نمونه تازه؛ بررسی حباب هوا و pipetting"));
    EXPECT_EQ(snackColor(), QColor(0x60, 0x7D, 0x8B));
    EXPECT_EQ(openViolations(), 0); // its action closed its violation

    // Confirmed without an action: red, with the reminder; the panel serves it.
    type("107");
    dialog = openDialog<ViolationConfirmDialog>(panel);
    ASSERT_TRUE(dialog);
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->state().saving && stored().size() == 2; }));
    e = stored().back();
    EXPECT_FALSE(e.isRejected);
    EXPECT_EQ(snackColor(), QColor(0xEF, 0x44, 0x44));
    EXPECT_TRUE(snack().startsWith(QStringLiteral("نتیجه با تأیید شما ثبت شد: ")));
    EXPECT_TRUE(snack().endsWith(QStringLiteral(" — اقدام اصلاحی را در پنل «قوانین نقض\u200cشده» ثبت کنید.")));
    EXPECT_EQ(panel->state().panelTargetId, e.id);
    EXPECT_GT(openViolations(), 0);
}

TEST_F(PanelTest, AWarningIsConfirmedWithAnAmberMessageAndNoChecklist)
{
    f.manualProfile(lot, analyte);
    open();
    type("104.5");
    auto *dialog = openDialog<ViolationConfirmDialog>(panel);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("هشدار قوانین وستگارد"));
    EXPECT_TRUE(dialog->actionFields()->checkBoxes().isEmpty());
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->state().saving && stored().size() == 1; }));
    EXPECT_EQ(snackColor(), QColor(0xF5, 0x9E, 0x0B));
    EXPECT_EQ(snack(), QStringLiteral("نتیجه با تأیید شما ثبت شد: هشدار (1:2s)"));
}

TEST_F(PanelTest, ExcludeAndReturnAResult)
{
    f.manualProfile(lot, analyte);
    runSync(f.repo.addEntry(lot.id, analyte.id, 104.5, false, "x"));
    open();
    ASSERT_EQ(rowCount(), 1);
    ASSERT_TRUE(hasButton(0, Button::exclude));
    EXPECT_EQ(tip(0, Button::exclude), QStringLiteral("خارج کردن از محاسبات"));
    EXPECT_EQ(tip(0, Button::action), QStringLiteral("ثبت اقدام اصلاحی"));
    click(0, Button::exclude);
    QDialog *confirm = openDialog(panel, "confirmDialog");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(pressButton(confirm, QStringLiteral("خارج کردن")));
    ASSERT_TRUE(waitUntil([&] { return stored().front().isRejected && panel->state().qc->excludedCount() == 1; }));
    EXPECT_TRUE(panel->findChild<QWidget *>("stat-excluded"));

    EXPECT_EQ(tip(0, Button::exclude), QStringLiteral("بازگرداندن به محاسبات"));
    click(0, Button::exclude);
    confirm = openDialog(panel, "confirmDialog");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(pressButton(confirm, QStringLiteral("بازگرداندن")));
    ASSERT_TRUE(waitUntil([&] { return !stored().front().isRejected && panel->state().qc->excludedCount() == 0; }));
}

TEST_F(PanelTest, ACorrectiveActionFromThePanelResolvesTheOpenViolations)
{
    f.manualProfile(lot, analyte);
    // Three results between +2 and +3 SD: five hits, the third one is the target.
    for (double v : {105.0, 105.0, 105.0})
        runSync(f.repo.addEntry(lot.id, analyte.id, v, false, "x"));
    open();
    EXPECT_EQ(panel->findChild<QLabel *>("violationsTitle")->text(), QStringLiteral("قوانین نقض\u200cشده (5)"));
    const qint64 third = stored().back().id;
    EXPECT_EQ(panel->state().panelTargetId, third);
    ASSERT_TRUE(panel->panelCounter());
    EXPECT_EQ(panel->panelCounter()->text(), QStringLiteral("0/4 انجام\u200cشده"));

    // Nothing ticked, nothing typed: refused.
    panel->panelSaveButton()->click();
    EXPECT_EQ(snack(), QStringLiteral("حداقل یک اقدام را علامت بزنید یا شرح اقدام را بنویسید"));

    panel->panelFields()->checkBoxes()[0]->click();
    EXPECT_EQ(panel->panelCounter()->text(), QStringLiteral("1/4 انجام\u200cشده"));
    panel->panelSaveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("اقدام اصلاحی ثبت شد"); }));
    const auto entries = stored();
    EXPECT_EQ(entries.back().correctiveAction, QStringLiteral("بررسی کالیبراسیون دستگاه"));
    const qint64 openOfThird = f.database.sync([third](sqlite::Connection &c) {
        return c.query("SELECT COUNT(*) AS n FROM westgard_violations WHERE resolved = 0 AND entry_id = ?", {third})
            .front().value("n").toLongLong();
    });
    EXPECT_EQ(openOfThird, 0);
    // The panel moves on to the next older rejected result without an action.
    EXPECT_EQ(panel->state().panelTargetId, entries[1].id);
    EXPECT_TRUE(panel->state().checkedActions.isEmpty());
}

// Another copy of the program deleted results the panel still lists: a corrective action, an
// exclusion or an edit of one is not reported done, the panel says the item no longer exists,
// and the list reads itself again without it.
TEST_F(PanelTest, AWriteOnAResultDeletedElsewhereSaysItIsGoneAndTheListReadsItselfAgain)
{
    f.manualProfile(lot, analyte);
    for (double v : {105.0, 105.0, 105.0})
        runSync(f.repo.addEntry(lot.id, analyte.id, v, false, "x"));
    open();
    auto deleteElsewhere = [&](qint64 id) {
        sqlite::Connection other(f.database.path());
        other.execBatch("PRAGMA foreign_keys = ON");
        other.execute("DELETE FROM entries WHERE id = ?", {id});
    };
    const QString gone = RowGoneError::text();
    FailuresTold told;

    const qint64 third = stored().back().id;
    ASSERT_EQ(panel->state().panelTargetId, third);
    deleteElsewhere(third);
    panel->panelFields()->checkBoxes()[0]->click();
    panel->panelSaveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return rowCount() == 2 && !panel->state().savingAction; }));
    ASSERT_EQ(told.messages.size(), 1);
    EXPECT_EQ(told.messages[0], QStringLiteral("اقدام اصلاحی ثبت نشد: ") + gone);
    EXPECT_NE(snack(), QStringLiteral("اقدام اصلاحی ثبت شد"));
    EXPECT_EQ(f.database.sync([](sqlite::Connection &c) {
        return c.query("SELECT COUNT(*) AS n FROM corrective_actions").front().value("n").toLongLong();
    }),
              0);
    EXPECT_NE(panel->state().panelTargetId, third);

    deleteElsewhere(stored().back().id);
    click(0, Button::exclude);
    QDialog *confirm = openDialog(panel, "confirmDialog");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(pressButton(confirm, QStringLiteral("خارج کردن")));
    ASSERT_TRUE(waitUntil([&] { return rowCount() == 1; }));
    EXPECT_EQ(withoutDirectionMarks(told.messages.value(1)), QStringLiteral("داده‌ی «105.0» از محاسبات خارج نشد: ") + gone);

    deleteElsewhere(stored().back().id);
    click(0, Button::edit);
    QPointer<QDialog> dialog = openDialog(panel, "editValueDialog");
    ASSERT_TRUE(dialog);
    dialog->findChild<QLineEdit *>()->setText("101");
    ASSERT_TRUE(pressButton(dialog, QStringLiteral("ذخیره")));
    // Nothing is left to store the value in: the dialog closes rather than wait for another try.
    ASSERT_TRUE(waitUntil([&] { return (!dialog || !dialog->isVisible()) && rowCount() == 0; }));
    EXPECT_EQ(withoutDirectionMarks(told.messages.value(2)), QStringLiteral("مقدار داده‌ی «105.0» تغییر نکرد: ") + gone);
    EXPECT_EQ(told.messages.size(), 3);
    EXPECT_TRUE(stored().empty());
}

// As on the biochemistry page: the panel in a scroll area with its keeper, the page scrolled down
// to the thing acted on. Excluding a result adds a tile above the list and saving a corrective
// action rebuilds the violations card, yet the row or card acted on stays where it is on the screen.
TEST_F(PanelTest, TheRowOrCardActedOnStaysWhereItIsOnTheScreen)
{
    f.manualProfile(lot, analyte);
    for (int i = 0; i < 12; ++i)
        runSync(f.repo.addEntry(lot.id, analyte.id, i % 2 ? 99.0 : 101.0, false, "x"));
    runSync(f.repo.addEntry(lot.id, analyte.id, 104.5, false, "x"));  // a warning in the middle of the list
    for (int i = 0; i < 8; ++i)
        runSync(f.repo.addEntry(lot.id, analyte.id, i % 2 ? 99.5 : 100.5, false, "x"));
    for (double v : {105.0, 105.0, 105.0})  // rejects: the violations card offers their action
        runSync(f.repo.addEntry(lot.id, analyte.id, v, false, "x"));
    window = std::make_unique<QScrollArea>();
    new ScrollKeeper(window.get());
    window->setWidgetResizable(true);
    window->resize(1100, 620);
    panel = new AnalyteDetail(lot, analyte, [this] { ++changes; });
    window->setWidget(panel);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return !panel->state().loading && panel->state().recorder.has_value(); }));
    QScrollBar *bar = window->verticalScrollBar();
    const auto settle = [&] {
        panel->layout()->activate();
        QCoreApplication::processEvents();
    };

    // The warning's row, halfway down the view.
    const qint64 warning = [&] {
        for (const Entry &e : stored())
            if (e.value == 104.5)
                return e.id;
        return qint64(0);
    }();
    const auto rowOnScreen = [&]() -> std::optional<int> {
        const std::optional<int> row = panel->entryList()->model()->rowOf(warning);
        if (!row || !panel->entryList()->isVisible())
            return std::nullopt;
        return panel->entryList()->mapTo(window->viewport(), panel->entryList()->rowRect(*row).topLeft()).y();
    };
    settle();
    const std::optional<int> row = panel->entryList()->model()->rowOf(warning);
    ASSERT_TRUE(row);
    bar->setValue(panel->entryList()->mapTo(panel, panel->entryList()->rowRect(*row).topLeft()).y() - 300);
    settle();
    const std::optional<int> before = rowOnScreen();
    ASSERT_TRUE(before);
    ASSERT_GT(bar->value(), 0);
    ASSERT_FALSE(panel->findChild<QWidget *>("stat-excluded"));
    click(*row, Button::exclude);
    QDialog *confirm = openDialog(panel, "confirmDialog");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(pressButton(confirm, QStringLiteral("خارج کردن")));
    ASSERT_TRUE(waitUntil([&] { return panel->state().qc && panel->state().qc->excludedCount() == 1 && !panel->state().saving; }));
    ASSERT_TRUE(waitUntil([&] { return panel->findChild<QWidget *>("stat-excluded") != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return rowOnScreen() == before && !ScrollKeeper::of(panel)->holding(); }))
        << rowOnScreen().value_or(-1) << " " << *before;

    // The violations card, scrolled to the middle of the view; its action saved.
    const auto cardOnScreen = [&]() -> std::optional<int> {
        for (QWidget *card : panel->findChildren<QWidget *>(QStringLiteral("violationsCard")))
            if (card->isVisible())
                return card->mapTo(window->viewport(), QPoint()).y();
        return std::nullopt;
    };
    settle();
    ASSERT_TRUE(cardOnScreen());
    bar->setValue(bar->value() + *cardOnScreen() - 200);
    settle();
    const std::optional<int> cardBefore = cardOnScreen();
    ASSERT_TRUE(cardBefore);
    ASSERT_TRUE(panel->panelFields());
    panel->panelFields()->checkBoxes()[0]->click();
    panel->panelSaveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("اقدام اصلاحی ثبت شد"); }));
    EXPECT_TRUE(waitUntil([&] { return cardOnScreen() == cardBefore && !ScrollKeeper::of(panel)->holding(); }))
        << cardOnScreen().value_or(-1) << " " << *cardBefore;
}

TEST_F(PanelTest, RowActionsWaitWhileAnotherWorkOnThePairRuns)
{
    f.manualProfile(lot, analyte);
    runSync(f.repo.addEntry(lot.id, analyte.id, 104.5, false, "x"));
    open();
    // Someone else (a store in another panel) holds the lot and analyte.
    EvaluationGate::Lease held = runSync(EvaluationGate::shared().acquire(lot.id, analyte.id));
    click(0, Button::exclude);
    QDialog *confirm = openDialog(panel, "confirmDialog");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(pressButton(confirm, QStringLiteral("خارج کردن")));
    QTest::qWait(150);
    EXPECT_FALSE(stored().front().isRejected);
    EXPECT_EQ(EvaluationGate::shared().waiting(lot.id, analyte.id), 1);
    // A store waits as well, and keeps its button busy meanwhile.
    type("100");
    QTest::qWait(50);
    EXPECT_TRUE(panel->state().saving);
    EXPECT_FALSE(panel->saveButton()->isEnabled());
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !panel->state().saving && stored().size() == 2; }));
    EXPECT_TRUE(stored().front().isRejected);
}

TEST_F(PanelTest, TheRecorderChosenIsRememberedForTheSignedInUser)
{
    runSync(f.registry.get<UserRepository>().create("Zahra Karimi", "pw-12345", "operator", "zahra"));
    open();
    ASSERT_EQ(panel->state().recorders.front(), QStringLiteral("مدیر سیستم"));
    ASSERT_TRUE(panel->state().recorders.contains(QStringLiteral("Zahra Karimi")));
    panel->state().chooseRecorder("Zahra Karimi");
    typeAndWait("99");
    EXPECT_EQ(stored().back().recordedBy, QStringLiteral("Zahra Karimi"));
    window.reset();
    open();
    EXPECT_EQ(panel->state().recorder, QStringLiteral("Zahra Karimi"));
    AnalyteDetailState::lastRecorderByLogin().clear();
}

TEST_F(PanelTest, AManualProfileEndsTheNoticeAndJudgesTheSeries)
{
    runSync(f.repo.addEntry(lot.id, analyte.id, 107.0, false, "x"));
    open();
    ASSERT_TRUE(panel->findChild<QWidget *>("profileNotice"));
    panel->findChild<QPushButton *>("manualProfileButton")->click();
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QDialog *d : panel->findChildren<QDialog *>())
            if (d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
    ASSERT_GE(fields.size(), 2);
    fields[0]->setText("100");
    fields[1]->setText("2");
    ASSERT_TRUE(pressButton(dialog, QStringLiteral("ذخیره")));
    ASSERT_TRUE(waitUntil([&] { return panel->state().qc && panel->state().qc->hasProfile && !panel->state().loading; }));
    EXPECT_FALSE(panel->findChild<QWidget *>("profileNotice"));
    EXPECT_EQ(stored().front().verdict, QStringLiteral("reject"));
    EXPECT_EQ(openViolations(), 1);
}

TEST_F(PanelTest, EditAndDeleteAResultFromItsRow)
{
    f.manualProfile(lot, analyte);
    runSync(f.repo.addEntry(lot.id, analyte.id, 100.0, false, "x"));
    open();
    auto edit = [&](const QString &text) {
        click(0, Button::edit);
        // Guarded: the dialog is deleted once it has closed.
        QPointer<QDialog> dialog = openDialog(panel, "editValueDialog");
        ASSERT_TRUE(dialog);
        auto *field = dialog->findChild<QLineEdit *>();
        EXPECT_EQ(field->text(), QStringLiteral("100.0"));
        field->setText(text);
        ASSERT_TRUE(pressButton(dialog, QStringLiteral("ذخیره")));
        ASSERT_TRUE(waitUntil([&] { return (!dialog || !dialog->isVisible()) && !panel->state().loading; }));
    };
    // A value that is not a number the program carries keeps the dialog open with the field's
    // message (Enter too), and stores nothing.
    {
        click(0, Button::edit);
        QPointer<QDialog> dialog = openDialog(panel, "editValueDialog");
        ASSERT_TRUE(dialog);
        auto *block = dialog->findChild<FieldBlock *>("valueField");
        ASSERT_TRUE(block);
        const QString notANumber = QStringLiteral("عدد معتبر وارد کنید");
        const struct {
            QString text;
            QString message;
        } cases[] = {{"abc", notANumber}, {"NaN", notANumber}, {"", notANumber},
                     {"1e300", Numbers::outOfRangeMessage("1e300")}, {"1e-400", Numbers::outOfRangeMessage("1e-400")}};
        for (const auto &c : cases) {
            block->field()->setText(c.text);
            ASSERT_TRUE(pressButton(dialog, QStringLiteral("ذخیره")));
            QTest::qWait(30);
            EXPECT_TRUE(dialog->isVisible()) << c.text.toStdString();
            EXPECT_EQ(block->error(), c.message) << c.text.toStdString();
            EXPECT_TRUE(block->field()->hasFocus()) << c.text.toStdString();
        }
        QTest::keyClick(block->field(), Qt::Key_Return);
        QTest::qWait(30);
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_TRUE(pressButton(dialog, QStringLiteral("انصراف")));
        ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    }
    QTest::qWait(50);
    EXPECT_EQ(stored().front().value, 100.0);
    edit("107");
    ASSERT_TRUE(waitUntil([&] { return stored().front().value == 107.0 && panel->state().qc->points.front().entry.value == 107.0; }));
    EXPECT_EQ(stored().front().verdict, QStringLiteral("reject"));
    EXPECT_EQ(stored().front().recordedBy, QStringLiteral("x"));

    click(0, Button::remove);
    QDialog *confirm = openDialog(panel, "confirmDialog");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(withoutDirectionMarks(confirm->findChild<QLabel *>("confirmText")->text()), QStringLiteral("داده\u200cی «107.0» حذف شود؟"));
    ASSERT_TRUE(pressButton(confirm, QStringLiteral("حذف")));
    ASSERT_TRUE(waitUntil([&] { return stored().empty() && rowCount() == 0 && !panel->state().loading; }));
    EXPECT_EQ(openViolations(), 0);
}

// Another program on the same file made an old result a reject while the panel showed the series:
// the panel's next add stores the evaluation of the whole series (what the history, the dashboard
// and the flags read), and shows it.
TEST_F(PanelTest, AnAddAfterAnotherProgramChangedAnOldResultStoresTheWholeEvaluation)
{
    f.manualProfile(lot, analyte);
    for (int i = 0; i < 40; ++i)
        runSync(f.repo.addEntry(lot.id, analyte.id, i % 2 ? 101.0 : 99.0, false, "x"));
    open();
    const std::vector<Entry> before = stored();
    {
        // Result 31 four SD low (1:3s); result 32 then lies 4.5 SD above it (R:4s).
        sqlite::Connection other(f.database.path());
        other.execute("UPDATE entries SET value = 92.0 WHERE id = ?", {before[30].id});
    }
    typeAndWait("100.5");
    auto dump = [&] {
        QStringList out;
        f.database.sync([&](sqlite::Connection &c) {
            for (const char *sql : {"SELECT * FROM entries ORDER BY id", "SELECT * FROM westgard_violations ORDER BY id"})
                for (const sqlite::Row &r : c.query(QString::fromLatin1(sql))) {
                    QStringList cells;
                    for (auto it = r.cbegin(); it != r.cend(); ++it)
                        cells << it.key() + '=' + (it->isValid() ? it->toString() : QStringLiteral("NULL"));
                    out << cells.join(' ');
                }
        });
        return out.join('\n').toStdString();
    };
    const std::string afterAdd = dump();
    BiochemService service(f.repo);
    runSync(service.evaluate(lot, analyte, true));
    EXPECT_EQ(dump(), afterAdd) << "the full evaluation still had rows to write";
    const std::vector<Entry> now = stored();
    ASSERT_EQ(now.size(), 41u);
    EXPECT_EQ(now[30].verdict, QStringLiteral("reject"));
    EXPECT_EQ(now[31].verdict, QStringLiteral("reject"));
    EXPECT_EQ(openViolations(), 3); // 1:3s and R:4s of result 31, R:4s of result 32
    EXPECT_EQ(panel->state().qc->points.at(30).entry.value, 92.0);
    EXPECT_EQ(panel->state().qc->points.at(31).result.verdict, QcVerdict::reject);
}

// An edit whose evaluation the file refuses stores nothing: the value and its verdict stay, the
// panel shows the series again instead of waiting on for an evaluation that will not come, and the
// dialog stays open with the value typed.
TEST_F(PanelTest, AnEditThatFailsStoresNothingAndShowsTheSeriesAgain)
{
    f.manualProfile(lot, analyte);
    runSync(f.repo.addEntry(lot.id, analyte.id, 100.0, false, "x"));
    open();
    f.database.sync([](sqlite::Connection &c) {
        c.execBatch("CREATE TRIGGER refuse BEFORE UPDATE OF verdict ON entries BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    });
    click(0, Button::edit);
    QDialog *dialog = openDialog(panel, "editValueDialog");
    ASSERT_TRUE(dialog);
    dialog->findChild<QLineEdit *>()->setText("107");
    ASSERT_TRUE(pressButton(dialog, QStringLiteral("ذخیره")));
    ASSERT_TRUE(waitUntil([&] {
        return !static_cast<FormDialog *>(dialog)->saving() && !panel->state().pairBusy() && !panel->state().loading;
    }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLineEdit *>()->text(), QStringLiteral("107"));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().front().value, 100.0);
    EXPECT_EQ(stored().front().verdict, QStringLiteral("accept"));
    EXPECT_EQ(panel->state().qc->points.front().entry.value, 100.0);
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(PanelTest, ThirtyRowsThenAllAndAJumpFromTheChartListsAndHighlights)
{
    f.manualProfile(lot, analyte);
    for (int i = 0; i < 45; ++i)
        runSync(f.repo.addEntry(lot.id, analyte.id, i == 0 ? 107.0 : 100.0, false, "x"));
    open();
    EXPECT_EQ(rowCount(), 30);
    auto *more = panel->findChild<QPushButton *>("showAllButton");
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), QStringLiteral("نمایش همه\u200cی داده\u200cها (15 مورد دیگر)"));

    // The oldest result (the 45th newest) is flagged; a tap on it in the chart lists and highlights it.
    const EvaluatedPoint oldest = panel->state().qc->points.front();
    ASSERT_EQ(oldest.result.verdict, QcVerdict::reject);
    panel->state().jumpToEntry(oldest);
    ASSERT_TRUE(waitUntil([&] { return rowCount() == 45; }));
    EXPECT_EQ(panel->state().highlightId, oldest.entry.id);
    EXPECT_EQ(panel->entryList()->model()->rowOf(oldest.entry.id), 44);
    EXPECT_TRUE(panel->entryList()->isHighlighted(oldest.entry.id));
    for (QPushButton *b : panel->findChildren<QPushButton *>("showAllButton"))
        EXPECT_FALSE(b->isVisible());
    // The highlight ends after 2.8 seconds.
    EXPECT_TRUE(waitUntil([&] { return !panel->state().highlightId.has_value(); }, 4000));
    EXPECT_FALSE(panel->entryList()->isHighlighted(oldest.entry.id));
}

// The icons of the value field, the recorder's field and the recorder's list, kept through a
// switch of theme, are those of a panel made under the new theme.
TEST_F(PanelTest, TheFieldIconsTakeTheNewThemesColour)
{
    AppTheme::apply(AppTheme::light());
    AnalyteDetail *kept = open();
    const auto keptWindow = std::move(window);
    AppTheme::apply(AppTheme::dark());
    QCoreApplication::processEvents();
    AnalyteDetail *fresh = open();
    const auto icons = [](AnalyteDetail *p) {
        QList<QImage> out;
        for (QLineEdit *edit : {p->valueField(), p->recorderPlaceholder()})
            for (QAction *a : edit->actions())
                out << a->icon().pixmap(20, 20).toImage();
        for (int i = 0; i < p->recorderBox()->count(); ++i)
            out << p->recorderBox()->itemIcon(i).pixmap(20, 20).toImage();
        return out;
    };
    const QList<QImage> shown = icons(kept);
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown, icons(fresh));
    const QImage lightPerson = tintedIcon(QStringLiteral("person"), AppTheme::light().muted()).pixmap(20, 20).toImage();
    EXPECT_FALSE(shown.contains(lightPerson));
    AppTheme::apply(AppTheme::light());
}

// An add keeps the cards whose content it leaves as it was (the tiles change their values in
// place) and makes anew only what changed; either way the panel shows what a panel opened afresh
// on the same results shows, and the kept corrective-action panel still counts its ticks.
TEST_F(PanelTest, AnAddKeepsTheCardsItLeavesAndShowsWhatAFreshPanelShows)
{
    f.manualProfile(lot, analyte);
    open();
    // Every text the cards show, in the order they stand.
    auto shownTexts = [](AnalyteDetail *p) {
        QStringList out;
        for (QLabel *l : p->findChildren<QLabel *>())
            if (l->isVisibleTo(p) && !l->text().isEmpty())
                out << l->objectName() + QLatin1Char('=') + l->text();
        return out.join(QLatin1Char('\n')).toStdString();
    };
    auto expectAsFresh = [&](const char *after) {
        AnalyteDetail fresh(lot, analyte, {});
        fresh.resize(panel->size());
        fresh.show();
        ASSERT_TRUE(waitUntil([&] { return !fresh.state().loading && fresh.state().recorder.has_value(); })) << after;
        // The fresh panel's cards come onto the screen a moment after its series.
        waitUntil([&] { return shownTexts(panel) == shownTexts(&fresh); });
        EXPECT_EQ(shownTexts(panel), shownTexts(&fresh)) << after;
    };
    auto card = [&] {
        for (QWidget *w : panel->cardsHost()->findChildren<QWidget *>(QStringLiteral("violationsCard")))
            if (w->isVisibleTo(panel))
                return w;
        return static_cast<QWidget *>(nullptr);
    };
    auto valueTile = [&](const char *key) {
        QWidget *tile = panel->findChild<QWidget *>(QStringLiteral("stat-") + QLatin1String(key));
        return tile ? tile->findChild<QLabel *>(QStringLiteral("statValue")) : nullptr;
    };

    typeAndWait(QStringLiteral("100.4"));
    expectAsFresh("one clean result");
    // The second result gives the first SD and CV, and with them the CV tile's colour.
    typeAndWait(QStringLiteral("99.2"));
    QWidget *first = card();
    QLabel *count = valueTile("count");
    ASSERT_TRUE(first && count);
    expectAsFresh("two clean results");

    typeAndWait(QStringLiteral("100.2"));
    EXPECT_EQ(card(), first) << "a clean add leaves the card as it was";
    EXPECT_EQ(valueTile("count"), count);
    EXPECT_EQ(count->text(), QStringLiteral("3"));
    expectAsFresh("three clean results");

    // A reject kept in the calculations: the card names it and offers the corrective action.
    type(QStringLiteral("107"));
    auto *dialog = openDialog<ViolationConfirmDialog>(panel);
    ASSERT_TRUE(dialog);
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->state().saving && stored().size() == 4; }));
    QWidget *withPanel = card();
    ASSERT_TRUE(withPanel);
    EXPECT_NE(withPanel, first);
    ASSERT_TRUE(panel->panelFields());
    expectAsFresh("a confirmed reject");

    // A clean add after it keeps that card; its checklist still answers.
    typeAndWait(QStringLiteral("100.1"));
    EXPECT_EQ(card(), withPanel);
    expectAsFresh("a clean result after the reject");
    ASSERT_TRUE(panel->panelFields() && panel->panelCounter());
    const QList<QCheckBox *> boxes = panel->panelFields()->checkBoxes();
    ASSERT_FALSE(boxes.isEmpty());
    boxes.front()->click();
    EXPECT_TRUE(panel->panelCounter()->text().startsWith(QStringLiteral("1/"))) << panel->panelCounter()->text().toStdString();
}

// The recorder's drop-down names each recorder as typed, also in the tooltip of its row: a display
// name that looks like markup ("<b>…", "<A>") or holds "&" is not taken for rich text.
TEST_F(PanelTest, TheRecorderListShowsEachDisplayNameAsTypedInItsTooltip)
{
    const struct {
        const char *login;
        QString name;
    } users[] = {
        {"sara", QStringLiteral("<b>Sara</b> & Co")},
        {"lab", QStringLiteral("Lab&Co <A> 2")},
        {"fa", QStringLiteral("کنترل <i>سطح</i> &amp; دو")},
    };
    for (const auto &u : users)
        runSync(f.registry.get<UserRepository>().create(u.name, "pw-12345", "operator", u.login));
    open();
    QComboBox *box = panel->recorderBox();
    box->showPopup();
    QAbstractItemView *list = box->view();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    for (const auto &u : users) {
        SCOPED_TRACE(u.login);
        const int row = box->findText(u.name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(box->itemText(row), u.name);
        QToolTip::hideText();
        ASSERT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &help);
        EXPECT_EQ(shownToolTip(), u.name);
    }
    QToolTip::hideText();
    box->hidePopup();
}

// Another program holds the file, so a store waits. A technician who types the next value and
// presses Enter meanwhile is told that the press was not taken, and finds the value still in the
// field once the first is stored: nothing typed is lost, nothing is stored twice.
TEST_F(PanelTest, AValueTypedWhileTheLastIsStoredStaysInTheField)
{
    open();
    OtherConnection other(f.database.path());
    other.holdWrite(QStringLiteral("other_write"), 1200);
    type(QStringLiteral("100.1"));
    ASSERT_TRUE(panel->state().saving);
    type(QStringLiteral("100.7"));
    EXPECT_EQ(snack(), storeBusyText());
    ASSERT_TRUE(waitUntil([&] { return !panel->state().saving; }));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().front().value, 100.1);
    EXPECT_EQ(panel->valueField()->text(), QStringLiteral("100.7"));
    other.release();

    // Its own press stores it; a field that still holds what was stored is emptied.
    const int before = changes;
    QTest::keyClick(panel->valueField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !panel->state().saving && changes > before; }));
    ASSERT_EQ(stored().size(), 2u);
    EXPECT_EQ(stored().back().value, 100.7);
    EXPECT_TRUE(panel->valueField()->text().isEmpty());
}

// The corrective action stored is the one the panel showed at the press: its text, its ticks and
// its reset take nothing while the store waits, and each attempt says so.
TEST_F(PanelTest, TheCorrectiveActionPanelHoldsWhatItStoresWhileTheStoreWaits)
{
    f.manualProfile(lot, analyte);
    runSync(f.repo.addEntry(lot.id, analyte.id, 107, false, "x"));
    open();
    ASSERT_TRUE(waitUntil([&] { return panel->panelFields() != nullptr; }));
    QPointer<CorrectiveActionFields> fields = panel->panelFields();
    ASSERT_GE(fields->checkBoxes().size(), 2);
    const QString first = fields->checkBoxes()[0]->text();
    fields->checkBoxes()[0]->click();
    QTest::keyClicks(fields->textField(), "Recalibrated");

    OtherConnection other(f.database.path());
    other.holdWrite(QStringLiteral("other_write"), 1200);
    panel->panelSaveButton()->click();
    ASSERT_TRUE(panel->state().savingAction);
    const auto tries = std::vector<std::pair<const char *, std::function<void()>>>{
        {"typing", [&] { QTest::keyClicks(fields->textField(), " twice"); }},
        {"a tick", [&] { QTest::mouseClick(fields->checkBoxes()[1], Qt::LeftButton); }},
        {"an untick by key", [&] { QTest::keyClick(fields->checkBoxes()[0], Qt::Key_Space); }},
        {"reset", [&] { panel->findChild<QPushButton *>(QStringLiteral("panelResetButton"))->click(); }},
    };
    for (const auto &[what, attempt] : tries) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(fields);
        attempt();
        EXPECT_EQ(snack(), storeBusyText());
        SnackBar::current(panel)->hide();
        EXPECT_EQ(fields->textField()->toPlainText(), QStringLiteral("Recalibrated"));
        EXPECT_TRUE(fields->checkBoxes()[0]->isChecked());
        EXPECT_FALSE(fields->checkBoxes()[1]->isChecked());
    }
    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("اقدام اصلاحی ثبت شد"); }));
    EXPECT_EQ(stored().front().correctiveAction, first + QStringLiteral("؛ Recalibrated"));
}

// The profile typed in the dialog and the verdicts it gives are stored in one go. A violation
// refused on the way (by a trigger another program put on the file) keeps the dialog open and the
// earlier profile with its verdicts, in the file and on the panel; stored, the panel shows what a
// fresh evaluation gives, and that is what the file holds.
TEST_F(PanelTest, AManualProfileIsStoredWithTheVerdictsItGives)
{
    f.manualProfile(lot, analyte); // mean 100, SD 2
    for (const double v : {100.0, 101.0, 99.0, 100.5, 99.5})
        runSync(f.repo.addEntry(lot.id, analyte.id, v, false, QStringLiteral("Sara")));
    open();
    ASSERT_EQ(panel->state().qc->points.size(), 5);
    auto verdicts = [&] {
        QStringList out;
        for (const Entry &e : stored())
            out << e.verdict.value_or(QStringLiteral("-"));
        return out;
    };
    const QStringList accepted(5, QStringLiteral("accept"));
    ASSERT_EQ(verdicts(), accepted);
    {
        sqlite::Connection other(f.database.path());
        other.execBatch("CREATE TRIGGER refuse BEFORE INSERT ON westgard_violations BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }

    QTest::mouseClick(panel->findChild<QPushButton *>("profileButton"), Qt::LeftButton);
    auto *d = openDialog<ManualProfileDialog>(window.get());
    ASSERT_NE(d, nullptr);
    d->mean()->field()->setText("110");
    d->sd()->field()->setText("2");
    QTest::mouseClick(d->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !d->saving(); }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->mean()->text(), QStringLiteral("110"));
    EXPECT_EQ(runSync(f.repo.profile(lot.id, analyte.id))->mean, 100.0);
    EXPECT_EQ(verdicts(), accepted);
    EXPECT_EQ(openViolations(), 0);
    EXPECT_EQ(panel->state().qc->profile->mean, 100.0);
    EXPECT_FALSE(panel->state().loading);

    f.database.sync([](sqlite::Connection &c) { c.execBatch("DROP TRIGGER refuse"); });
    QTest::mouseClick(d->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openDialog<ManualProfileDialog>(window.get(), {}, 0) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return panel->state().qc->profile->mean == 110.0 && !panel->state().loading; }));
    // Every result lies at least 4 SD below the new mean.
    EXPECT_EQ(verdicts(), QStringList(5, QStringLiteral("reject")));
    EXPECT_GT(openViolations(), 0);
    BiochemService fresh(f.repo);
    const AnalyteQc again = runSync(fresh.evaluate(lot, analyte, false));
    ASSERT_EQ(again.points.size(), panel->state().qc->points.size());
    for (qsizetype i = 0; i < again.points.size(); ++i) {
        EXPECT_EQ(QcVerdictX::name(again.points.at(i).result.verdict), verdicts().at(i)) << i;
        EXPECT_EQ(panel->state().qc->points.at(i).result.verdict, again.points.at(i).result.verdict) << i;
    }
}
