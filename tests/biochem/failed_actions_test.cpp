// Every action of the biochemistry page that cannot write to its file says so, in the error
// colour, and leaves the file and the screen as they were.
#include "core/database/row_gone.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/field_block.h"
#include "core/widgets/snack_bar.h"
#include "features/biochemistry/biochem_page.h"
#include "features/biochemistry/dialogs/material_dialogs.h"
#include "features/biochemistry/dialogs/violation_dialog.h"
#include "features/biochemistry/panel/analyte_detail_panel.h"
#include "features/biochemistry/panel/corrective_action_fields.h"
#include "core/widgets/text_area.h"
#include "support/biochem_fixture.h"
#include "support/failing_file.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace qc;
using namespace qc::test;

namespace {

class FailedActionTest : public ::testing::Test {
public:
    void SetUp() override
    {
        f.signInAdmin();
        materialId = f.makeMaterial("Control N");
        lot = f.makeLot(materialId, "L-100");
        analyte = f.makeAnalyte(materialId, "Glu", 5.0);
        page = std::make_unique<BiochemPage>();
        ASSERT_TRUE(openMaterialOn(*page, materialId));
    }

    QPushButton *button(const QString &name) const { return page->findChild<QPushButton *>(name); }
    // Opens an edit dialog with its button, types into one field and saves.
    void editIn(const QString &buttonName, const QString &dialogName, const QString &fieldName, const QString &text)
    {
        button(buttonName)->click();
        QDialog *d = openDialog(page.get(), dialogName);
        ASSERT_TRUE(d);
        d->findChild<FieldBlock *>(fieldName)->field()->setText(text);
        ASSERT_TRUE(pressButton(d, QStringLiteral("ذخیره")));
    }
    // Presses a delete button and confirms.
    void confirmedDelete(const QString &buttonName)
    {
        button(buttonName)->click();
        QDialog *d = openDialog(page.get(), QStringLiteral("confirmDialog"));
        ASSERT_TRUE(d);
        ASSERT_TRUE(pressButton(d, QStringLiteral("حذف")));
    }
    QString failureShown() const { return test::failureShown(page.get()); }
    // Types 107 into the panel and presses Enter: against the profile of manualProfile it breaks
    // 1:3s, so the confirmation dialog opens; none when it does not.
    ViolationConfirmDialog *addBeyondThreeSd() const
    {
        AnalyteDetail *panel = page->detail();
        if (!panel)
            return nullptr;
        panel->valueField()->setText(QStringLiteral("107"));
        QTest::keyClick(panel->valueField(), Qt::Key_Return);
        return openDialog<ViolationConfirmDialog>(page.get());
    }
    // The file and the page hold what they held before the action.
    void expectNothingChanged() const
    {
        const std::optional<ControlLot> stored = runSync(f.repo.lotById(lot.id));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->lotNumber, QStringLiteral("L-100"));
        EXPECT_EQ(stored->status, lot.status);
        const std::vector<Analyte> analytes = runSync(f.repo.analytes(materialId));
        ASSERT_EQ(analytes.size(), 1u);
        EXPECT_EQ(analytes.front().name, QStringLiteral("Glu"));
        EXPECT_EQ(analytes.front().acceptableCv, std::optional<double>(5.0));
        const std::vector<ControlMaterial> materials = runSync(f.repo.materials());
        ASSERT_EQ(materials.size(), 1u);
        EXPECT_EQ(materials.front().name, QStringLiteral("Control N"));
        EXPECT_FALSE(materials.front().isPinned);

        const BiochemPageState &s = page->state();
        ASSERT_TRUE(s.material && s.lot && s.analyte);
        EXPECT_EQ(s.lot->id, lot.id);
        EXPECT_EQ(s.lot->status, lot.status);
        EXPECT_EQ(s.analyte->id, analyte.id);
        ASSERT_EQ(s.lots.size(), 1u);
        ASSERT_EQ(s.analytes.size(), 1u);
        EXPECT_TRUE(page->detail());
    }

    mutable BiochemFixture f;
    qint64 materialId = 0;
    ControlLot lot;
    Analyte analyte;
    std::unique_ptr<BiochemPage> page;
};

struct ActionCase {
    const char *name;
    std::function<void(FailedActionTest &)> act;
    QString notDone;
};

} // namespace

// Each action acts on the one material, lot and analyte, against a file that refuses writes.
TEST_F(FailedActionTest, AnActionThatCannotWriteSaysWhatWasNotDoneAndChangesNothing)
{
    const ActionCase cases[] = {
        {"pin",
         [](FailedActionTest &t) { t.button(QStringLiteral("pin-") + QString::number(t.materialId))->click(); },
         QStringLiteral("«Control N» سنجاق نشد")},
        {"archive", [](FailedActionTest &t) { t.button(QStringLiteral("archiveLotButton"))->click(); },
         QStringLiteral("لات «L-100» آرشیو نشد")},
        {"edit lot",
         [](FailedActionTest &t) {
             t.editIn(QStringLiteral("editLotButton"), QStringLiteral("editLotDialog"), QStringLiteral("lotNumberField"),
                      QStringLiteral("L-200"));
         },
         QStringLiteral("تغییرات لات «L-100» ذخیره نشد")},
        {"edit analyte",
         [](FailedActionTest &t) {
             t.editIn(QStringLiteral("editAnalyteButton"), QStringLiteral("editAnalyteDialog"), QStringLiteral("nameField"),
                      QStringLiteral("Glucose"));
         },
         QStringLiteral("تغییرات تست «Glu» ذخیره نشد")},
        {"delete lot", [](FailedActionTest &t) { t.confirmedDelete(QStringLiteral("deleteLotButton")); },
         QStringLiteral("لات «L-100» حذف نشد")},
        {"delete analyte", [](FailedActionTest &t) { t.confirmedDelete(QStringLiteral("deleteAnalyteButton")); },
         QStringLiteral("تست «Glu» حذف نشد")},
    };
    for (const ActionCase &c : cases) {
        SCOPED_TRACE(c.name);
        SnackBar::show(page.get(), QStringLiteral("-"));
        refuseWrites(f.database);
        c.act(*this);
        EXPECT_EQ(failureShown(), c.notDone + QStringLiteral(": ") + kReadOnlyReason);
        refuseWrites(f.database, false);
        expectNothingChanged();
    }
}

// Another copy of the program deleted the lot or analyte the page shows: the action says the item
// no longer exists, a dialog for it closes, and the page reads its lists again without it.
TEST_F(FailedActionTest, AnActionOnWhatWasDeletedElsewhereSaysItIsGoneAndThePageReadsItselfAgain)
{
    f.makeLot(materialId, "L-200");
    f.makeAnalyte(materialId, "Urea");
    page = std::make_unique<BiochemPage>();
    ASSERT_TRUE(openMaterialOn(*page, materialId));
    auto deleteElsewhere = [&](const char *table, qint64 id) {
        sqlite::Connection other(f.database.path());
        other.execBatch("PRAGMA foreign_keys = ON");
        other.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(QLatin1String(table)), {id});
    };
    const QString gone = RowGoneError::text();
    const BiochemPageState &s = page->state();

    const Analyte shown = *s.analyte;
    deleteElsewhere("analytes", shown.id);
    editIn(QStringLiteral("editAnalyteButton"), QStringLiteral("editAnalyteDialog"), QStringLiteral("nameField"),
           QStringLiteral("Glucose"));
    EXPECT_EQ(failureShown(), QStringLiteral("تغییرات تست «") + shown.name + QStringLiteral("» ذخیره نشد: ") + gone);
    ASSERT_TRUE(waitUntil([&] { return s.analytes.size() == 1 && s.analyte && s.analyte->id != shown.id; }));
    EXPECT_FALSE(openDialog(page.get(), QStringLiteral("editAnalyteDialog"), 0));

    const ControlLot lotShown = *s.lot;
    deleteElsewhere("control_lots", lotShown.id);
    SnackBar::show(page.get(), QStringLiteral("-"));
    confirmedDelete(QStringLiteral("deleteLotButton"));
    EXPECT_EQ(failureShown(), QStringLiteral("لات «") + lotShown.lotNumber + QStringLiteral("» حذف نشد: ") + gone);
    ASSERT_TRUE(waitUntil([&] { return s.lots.size() == 1 && s.lot && s.lot->id != lotShown.id; }));
}

TEST_F(FailedActionTest, AWriteOnAFileAnotherProgramHoldsSaysTheFileIsInUse)
{
    {
        OtherProgramHolds other(f.database);
        button(QStringLiteral("archiveLotButton"))->click();
        EXPECT_EQ(failureShown(), QStringLiteral("لات «L-100» آرشیو نشد: ") + kInUseReason);
    }
    expectNothingChanged();
    // Once the other program lets go, the same press archives.
    button(QStringLiteral("archiveLotButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return runSync(f.repo.lotById(lot.id))->status == LotStatus::archived; }));
}

TEST_F(FailedActionTest, AMaterialDialogThatCannotStoreStaysOpenWithWhatWasTyped)
{
    button(QStringLiteral("editMaterialButton"))->click();
    auto *d = openDialog<EditMaterialDialog>(page.get());
    ASSERT_TRUE(d);
    refuseWrites(f.database);
    d->name()->field()->setText(QStringLiteral("Control N2"));
    ASSERT_TRUE(pressButton(d, QStringLiteral("ذخیره")));
    EXPECT_EQ(failureShown(), QStringLiteral("مشخصات سرم کنترل ذخیره نشد: ") + kReadOnlyReason);
    ASSERT_TRUE(waitUntil([&] { return !d->saving(); }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->name()->text(), QStringLiteral("Control N2"));
    refuseWrites(f.database, false);
    expectNothingChanged();
    // The same press, once the file takes writes again, stores and closes.
    ASSERT_TRUE(pressButton(d, QStringLiteral("ذخیره")));
    ASSERT_TRUE(waitUntil([&] { return runSync(f.repo.materials()).front().name == QStringLiteral("Control N2"); }));
}

// The answer to a result that breaks a rule is stored while its dialog stays open: a write that
// fails leaves the dialog as it was, says so once, and stores nothing; the same press once the
// file takes writes again stores the result once, with its action.
TEST_F(FailedActionTest, AViolationAnswerThatCannotBeStoredKeepsTheDialogAsItWas)
{
    f.manualProfile(lot, analyte);
    enum class Fault { readOnly, inUse };
    const struct {
        const char *name;
        bool notConfirmed;
        Fault fault;
        QString reason;
    } cases[] = {
        {"confirmed on a read-only file", false, Fault::readOnly, kReadOnlyReason},
        {"not confirmed on a file another program holds", true, Fault::inUse, kInUseReason},
    };
    std::size_t storedBefore = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AnalyteDetail *panel = page->detail();
        // The dialog is deleted once it has closed.
        QPointer<ViolationConfirmDialog> dialog = addBeyondThreeSd();
        ASSERT_TRUE(panel && dialog);
        const QList<QCheckBox *> boxes = dialog->actionFields()->checkBoxes();
        ASSERT_GE(boxes.size(), 2);
        boxes[1]->click();
        QTest::keyClicks(dialog->actionFields()->textField(), "Recalibrated");
        const QString action = dialog->state().action();
        QPushButton *answer = c.notConfirmed ? dialog->rejectButton() : dialog->confirmButton();

        SnackBar::show(page.get(), QStringLiteral("-"));
        FailuresTold told;
        {
            std::optional<OtherProgramHolds> other;
            if (c.fault == Fault::inUse)
                other.emplace(f.database, 300);
            else
                refuseWrites(f.database);
            answer->click();
            if (c.fault == Fault::inUse) {
                // While the write waits for the file, no button answers and Escape does nothing.
                EXPECT_TRUE(dialog->saving());
                EXPECT_FALSE(dialog->confirmButton()->isEnabled() || dialog->rejectButton()->isEnabled() ||
                             dialog->cancelButton()->isEnabled());
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
            EXPECT_EQ(failureShown(), QStringLiteral("ثبت نتیجه انجام نشد: ") + c.reason);
            ASSERT_TRUE(waitUntil([&] { return !dialog->saving(); }));
            if (c.fault == Fault::readOnly)
                refuseWrites(f.database, false);
        }
        // Open as it was: its ticks, its text and its buttons.
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_TRUE(boxes[1]->isChecked());
        EXPECT_FALSE(boxes[0]->isChecked());
        EXPECT_EQ(dialog->actionFields()->textField()->toPlainText(), QStringLiteral("Recalibrated"));
        EXPECT_TRUE(dialog->confirmButton()->isEnabled() && dialog->rejectButton()->isEnabled() &&
                    dialog->cancelButton()->isEnabled());
        EXPECT_EQ(runSync(f.repo.entries(lot.id, analyte.id)).size(), storedBefore);
        EXPECT_TRUE(panel->state().saving);

        // The same press again stores the result once, with its action, and closes the dialog.
        answer->click();
        ASSERT_TRUE(waitUntil([&] { return !panel->state().saving; }));
        EXPECT_TRUE(!dialog || !dialog->isVisible());
        const std::vector<Entry> entries = runSync(f.repo.entries(lot.id, analyte.id));
        ASSERT_EQ(entries.size(), storedBefore + 1);
        EXPECT_EQ(entries.back().value, 107.0);
        EXPECT_EQ(entries.back().isRejected, c.notConfirmed);
        EXPECT_EQ(entries.back().correctiveAction, action);
        EXPECT_TRUE(action.endsWith(QStringLiteral("؛ Recalibrated"))) << action.toStdString();
        EXPECT_TRUE(panel->valueField()->text().isEmpty());
        // Told once, by the dialog (a confirmed reject is also told in red, as stored).
        EXPECT_EQ(told.messages.filter(QStringLiteral("انجام نشد")),
                  QStringList{QStringLiteral("ثبت نتیجه انجام نشد: ") + c.reason});
        storedBefore = entries.size();
    }
}

// In a low window the dialog covers the foot of the window behind it: the failure is told over
// the dialog, where it is seen, and not behind it.
TEST_F(FailedActionTest, InALowWindowAFailedAnswerIsToldOverTheDialog)
{
    f.manualProfile(lot, analyte);
    page->resize(900, 600);
    QPointer<ViolationConfirmDialog> dialog = addBeyondThreeSd();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->frameGeometry().bottom() > page->mapToGlobal(QPoint(0, 540)).y(); }, 2000))
        << "the dialog does not reach the foot of the window " << dialog->frameGeometry().y() << "+"
        << dialog->frameGeometry().height() << " page " << page->mapToGlobal(QPoint(0, 0)).y() << "+" << page->height()
        << " window " << page->window()->height();
    FailuresTold told;
    refuseWrites(f.database);
    dialog->confirmButton()->click();
    const QString expected = QStringLiteral("ثبت نتیجه انجام نشد: ") + kReadOnlyReason;
    EXPECT_EQ(test::failureShown(dialog), expected);
    refuseWrites(f.database, false);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(SnackBar::current(page.get()), nullptr);
    EXPECT_EQ(told.messages.filter(QStringLiteral("انجام نشد")).size(), told.messages.size());

    // Cancelled after the failure: the answer pressed is not stored, the typed value stays.
    dialog->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->detail()->state().saving; }));
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_TRUE(runSync(f.repo.entries(lot.id, analyte.id)).empty());
    EXPECT_EQ(page->detail()->valueField()->text(), QStringLiteral("107"));
}

TEST_F(FailedActionTest, AFlagThatCannotBeKeptStaysForTheSessionAndSaysItIsNotKept)
{
    auto *box = page->findChild<QCheckBox *>(QStringLiteral("flag-biochem_flag_cv"));
    ASSERT_TRUE(box);
    refuseWrites(f.database);
    box->click();
    EXPECT_EQ(failureShown(), QStringLiteral("انتخاب نشانه برای دفعه\u200cی بعد ذخیره نشد: ") + kReadOnlyReason);
    EXPECT_TRUE(page->state().flagCv);
    EXPECT_EQ(runSync(f.db().getSetting(QStringLiteral("biochem_flag_cv"))), std::nullopt);
}

TEST(BiochemPageRead, AFirstReadingThatFailsKeepsTheProgressAndSaysSoOnce)
{
    BiochemFixture f;
    f.signInAdmin();
    f.makeMaterial("Control N");
    std::unique_ptr<BiochemPage> page;
    FailuresTold told;
    {
        OtherProgramHolds other(f.database);
        page = std::make_unique<BiochemPage>();
        page->resize(1300, 900);
        page->show();
        ASSERT_TRUE(waitUntil([&] {
            SnackBar *s = SnackBar::current(page.get());
            return s && s->color() == colors::error &&
                   s->message().startsWith(QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد"));
        }));
        EXPECT_EQ(SnackBar::current(page.get())->message(),
                  QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد: ") + kInUseReason);
    }
    EXPECT_TRUE(page->state().loading);
    EXPECT_TRUE(page->state().materials.empty());
    // The flags, read from the same file, failed too: still one message, not two in a row.
    waitUntil([] { return false; }, 200); // time for a second message, were one to come
    EXPECT_EQ(told.messages, QStringList{QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد: ") + kInUseReason});
}

TEST(BiochemPageRead, FlagsThatCannotBeReadAreToldOnceTheMaterialsAreShown)
{
    BiochemFixture f;
    f.signInAdmin();
    f.makeMaterial("Control N");
    // A file whose settings cannot be read, while its materials can.
    f.database.sync([](sqlite::Connection &c) { c.execBatch(QStringLiteral("ALTER TABLE settings RENAME TO settings_gone")); });
    FailuresTold told;
    BiochemPage page;
    page.resize(1300, 900);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.state().loading && !told.messages.isEmpty(); }));
    waitUntil([] { return false; }, 200); // time for a second message, were one to come
    ASSERT_EQ(told.messages.size(), 1) << told.messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(told.messages.front().startsWith(QStringLiteral("انتخاب نشانه\u200cها خوانده نشد: ")));
    EXPECT_EQ(page.state().materials.size(), 1u);
    EXPECT_FALSE(page.state().flagCv || page.state().flagWestgard);
}
