// The hematology tabs say when a save, a delete or a reading fails, and keep what was typed; a
// save that waits for another program keeps what it stores.
#include "core/theme/app_theme.h"
#include "features/hematology/check_tab.h"
#include "features/hematology/hema_test_types.h"
#include "features/hematology/worksheet_tab.h"
#include "hematology/hema_ui_fixture.h"
#include "support/failing_file.h"
#include "support/other_connection.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/toggle_switch.h"

#include <gtest/gtest.h>

#include <functional>

namespace qc {
namespace {

using test::HemaUiTest;
using test::runSync;
using test::waitUntil;


// A fixture over HemaUiTest whose tests make the hematology tabs save, delete or read while the
// database refuses writes or another connection holds the file. Each test then checks the failure
// text in the window, the tab's busy flag, what the fields still show and what the database holds.
// tBrittin5 places a five-sample T-Brittin worksheet in the test window, and failureShown reads
// the failure text from that window. Writes stay refused from refuseWrites until refuseWrites(...,
// false), so every step after the first call depends on that order.
class FailedHemaTest : public HemaUiTest {
protected:
    TBrittinTab *tBrittin5() { return place(new TBrittinTab(TBrittinConfig::fiveSamples(), hemaTestType::tBrittin5)); }
    QString failureShown() { return test::failureShown(&window); }
};

TEST_F(FailedHemaTest, ASheetThatCannotBeSavedEditedOrDeletedSaysSoAndKeepsItsFields)
{
    TBrittinTab *t = tBrittin5();
    // The space stays in the value: the stored payload is later checked for "WBC":"1 2" exactly as
    // typed.
    type(field(t, "WBC", 0), "1 2");

    test::refuseWrites(ui.database);
    clickSave(t);
    EXPECT_EQ(failureShown(), QStringLiteral("برگه ذخیره نشد: ") + test::kReadOnlyReason);
    EXPECT_FALSE(t->isBusy());
    EXPECT_EQ(field(t, "WBC", 0)->text(), QStringLiteral("1 2"));
    // No row at all is written by a refused save, so the tab has nothing in its history yet.
    EXPECT_TRUE(rows(hemaTestType::tBrittin5).empty());

    // With writes allowed again, pressing save on the same untouched fields stores exactly one
    // row.
    test::refuseWrites(ui.database, false);
    clickSave(t);
    ASSERT_EQ(rows(hemaTestType::tBrittin5).size(), 1u);
    QWidget *row = t->findChild<QWidget *>(QStringLiteral("historyRow"));
    ASSERT_TRUE(row);
    // Loading the saved row sets the tab's editingId, so the next save is an edit, which has its
    // own failure text.
    QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("loadRowButton")), Qt::LeftButton);
    retype(field(t, "WBC", 0), "3 4");

    test::refuseWrites(ui.database);
    clickSave(t);
    EXPECT_EQ(failureShown(), QStringLiteral("ویرایش برگه ذخیره نشد: ") + test::kReadOnlyReason);
    EXPECT_EQ(field(t, "WBC", 0)->text(), QStringLiteral("3 4"));
    EXPECT_TRUE(t->state().editingId.has_value()) << "still editing the same sheet";
    // The refused edit wrote nothing: the single stored row still carries the first value, not the
    // retyped 3 4.
    EXPECT_TRUE(rows(hemaTestType::tBrittin5).front().payload.contains(QStringLiteral(R"("WBC":"1 2")")));

    // Replaces the edit's failure message with a placeholder, so the next check can only see what
    // the delete shows.
    SnackBar::show(&window, QStringLiteral("-"));
    row = t->findChild<QWidget *>(QStringLiteral("historyRow"));
    QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("deleteRowButton")), Qt::LeftButton);
    EXPECT_EQ(failureShown(), QStringLiteral("برگه حذف نشد: ") + test::kReadOnlyReason);
    EXPECT_FALSE(t->isBusy());
    EXPECT_EQ(rows(hemaTestType::tBrittin5).size(), 1u);
    // The history list still shows its one row after the refused delete.
    EXPECT_EQ(t->findChildren<QWidget *>(QStringLiteral("historyRow")).size(), 1);
}

TEST_F(FailedHemaTest, ACheckThatCannotBeStoredSaysSoAndKeepsTheForm)
{
    // The check tab is added straight to the layout rather than through place.
    auto *tab = new CheckTab;
    window.layout()->addWidget(tab);
    type(tab->sampleId(), "S-1");
    type(tab->parameter(), "WBC");
    test::refuseWrites(ui.database);
    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
    EXPECT_EQ(failureShown(), QStringLiteral("بازبینی ثبت نشد: ") + test::kReadOnlyReason);
    EXPECT_FALSE(tab->isBusy());
    EXPECT_EQ(tab->sampleId()->text(), QStringLiteral("S-1"));
    EXPECT_EQ(tab->parameter()->text(), QStringLiteral("WBC"));
}

// A reset of the remembered CV limits that cannot be stored leaves them in force as the file and
// the fields still hold them: an emptied field falls back to them and the next edit keeps them.
TEST_F(FailedHemaTest, ACvResetThatCannotBeStoredKeepsTheRememberedLimits)
{
    // The remembered limits are whole numbers; the fields show them with one decimal, as 2.0 and
    // 5.0.
    const QString remembered = QStringLiteral(R"({"Hb":2,"Plt":5})");
    runSync(ui.db().setSetting(ReplicateCbcTab::settingKey(), remembered));
    auto *r = place(new ReplicateCbcTab);
    ASSERT_TRUE(waitUntil([&] { return r->cvLoaded(); }));
    ASSERT_EQ(field(r, "Hb", 1)->text(), QStringLiteral("2.0"));

    test::refuseWrites(ui.database);
    QTest::mouseClick(r->resetButton(), Qt::LeftButton);
    EXPECT_EQ(failureShown(), ReplicateCbcTab::cvNotReset() + QStringLiteral(": ") + test::kReadOnlyReason);
    test::refuseWrites(ui.database, false);
    // The refused reset left the stored setting exactly as it was before the click.
    EXPECT_EQ(setting(ReplicateCbcTab::settingKey()), remembered);
    EXPECT_EQ(field(r, "Hb", 1)->text(), QStringLiteral("2.0"));
    EXPECT_EQ(field(r, "Plt", 1)->text(), QStringLiteral("5.0"));
    // The remembered Hb limit is still the one in force, not a default.
    EXPECT_EQ(r->replicate().limitInForce(param("Hb"), QString()), 2.0);

    // Any later edit writes the whole set: Hb and Plt kept as 2.0 and 5.0, plus the new WBC 2.5.
    retype(field(r, "WBC", 1), "2.5");
    ASSERT_TRUE(waitUntil([&] { return setting(ReplicateCbcTab::settingKey()) != remembered; }));
    EXPECT_EQ(setting(ReplicateCbcTab::settingKey()), QStringLiteral(R"({"Hb":2.0,"Plt":5.0,"WBC":2.5})"));
}

TEST_F(FailedHemaTest, ASavedListThatCannotBeReadSaysSo)
{
    // Another program holds the file for this scope, so the tab made next fails to read its saved
    // list as soon as it is built.
    test::OtherProgramHolds other(ui.database);
    window.layout()->addWidget(new TBrittinTab(TBrittinConfig::fiveSamples(), hemaTestType::tBrittin5));
    EXPECT_EQ(failureShown(), WorksheetTab::historyNotRead() + QStringLiteral(": ") + test::kInUseReason);
}

// Another program holds the file, so a save waits: the fields keep what is being stored (a key,
// a tick and a second press each say that the save still runs), and a sheet stored is the one
// shown, a check stored the one typed before the form is emptied.
TEST_F(FailedHemaTest, WhileASaveWaitsTheFormKeepsWhatItStores)
{
    // One tab kind per case: how to open it, press save, find the field typed into, ask whether it
    // is busy and read what was stored.
    struct Case {
        const char *what;
        std::function<QWidget *()> open;
        std::function<QPushButton *(QWidget *)> save;
        std::function<TextField *(QWidget *)> typedField;
        std::function<bool(QWidget *)> busy;
        std::function<QString()> stored;
        QString after;
        // after is a piece that the stored text must contain.
        QString shownAfter; // what the field shows once stored
    };
    // The three worksheet cases share these helpers through a cast to WorksheetTab.
    const auto sheetField = [](QWidget *tab) { return field(static_cast<WorksheetTab *>(tab), "WBC", 0); };
    const auto sheetSave = [](QWidget *tab) { return static_cast<WorksheetTab *>(tab)->saveButton(); };
    const auto sheetBusy = [](QWidget *tab) { return static_cast<WorksheetTab *>(tab)->isBusy(); };
    const auto sheetStored = [this](const QString &type) {
        return [this, type] {
            const std::vector<HemaWorksheetRow> r = rows(type);
            return r.empty() ? QStringLiteral("<none>") : r.front().payload;
        };
    };
    const Case cases[] = {
        {"T-Brittin sheet",
         [this]() -> QWidget * { return tBrittin5(); }, sheetSave, sheetField, sheetBusy,
         sheetStored(hemaTestType::tBrittin5), QStringLiteral(R"("WBC":"1 2")"), QStringLiteral("1 2")},
        {"duplicate sheet",
         [this]() -> QWidget * { return place(new DuplicateCbcTab); }, sheetSave, sheetField, sheetBusy,
         sheetStored(hemaTestType::duplicate), QStringLiteral(R"("WBC":"1 2")"), QStringLiteral("1 2")},
        {"replicate sheet",
         [this]() -> QWidget * { return place(new ReplicateCbcTab); }, sheetSave, sheetField, sheetBusy,
         sheetStored(hemaTestType::replicate), QStringLiteral(R"("WBC":"1 2")"), QStringLiteral("1 2")},
        {"result check",
         [this]() -> QWidget * {
             // The parameter is filled in here, so the sample id is the field the loop types into.
             auto *tab = new CheckTab;
             window.layout()->addWidget(tab);
             type(tab->parameter(), "WBC");
             return tab;
         },
         [](QWidget *tab) { return static_cast<CheckTab *>(tab)->saveButton(); },
         [](QWidget *tab) { return static_cast<CheckTab *>(tab)->sampleId(); },
         [](QWidget *tab) { return static_cast<CheckTab *>(tab)->isBusy(); },
         [this] {
             const sqlite::Rows r = ui.database.sync([](sqlite::Connection &c) {
                 return c.query("SELECT sample_id, parameter, reportable FROM hema_check");
             });
             return r.empty() ? QStringLiteral("<none>")
                              : r.front().value("sample_id").toString() + QLatin1Char(' ') +
                                    r.front().value("parameter").toString() + QLatin1Char(' ') +
                                    r.front().value("reportable").toString();
         },
         QStringLiteral("1 2 WBC 0"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case empties the window first, so findChild and the snack checks see only the tab
        // under test.
        while (QLayoutItem *item = window.layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QWidget *tab = c.open();
        TextField *typed = c.typedField(tab);
        type(typed, "1 2");
        // Another connection holds a write on the file, so the save pressed next has to wait.
        test::OtherConnection other(ui.database.path());
        other.holdWrite(QStringLiteral("other_write"), 1200);
        QTest::mouseClick(c.save(tab), Qt::LeftButton);
        // Right after the click the save is still waiting, so the tab must report itself busy.
        ASSERT_TRUE(c.busy(tab));
        // Typing during the wait is refused: the field keeps the value being stored and the snack
        // says the store is still running.
        type(typed, "9");
        EXPECT_EQ(typed->text(), QStringLiteral("1 2"));
        EXPECT_EQ(snack(), storeBusyText());
        SnackBar::current(&window)->hide();
        if (auto *check = qobject_cast<CheckTab *>(tab)) {
            // Only the check tab has a reportable tick; pressing it while waiting leaves it
            // unticked.
            QTest::mouseClick(check->reportable(), Qt::LeftButton);
            EXPECT_FALSE(check->reportable()->isChecked());
            EXPECT_EQ(snack(), storeBusyText());
            SnackBar::current(&window)->hide();
        }
        // A second press is not taken, and says so.
        c.save(tab)->click();
        EXPECT_EQ(snack(), storeBusyText());
        // The wait ends before release is called, so the held write must end by itself while the
        // save waits.
        ASSERT_TRUE(waitUntil([&] { return !c.busy(tab); }));
        EXPECT_TRUE(c.stored().contains(c.after)) << c.stored().toStdString();
        // A worksheet keeps showing what it stored, while the check form's field is emptied.
        EXPECT_EQ(typed->text(), c.shownAfter);
        other.release();
    }
}

// A limit typed while the reset of the remembered limits waits for another program stays in its
// field and in force; the limits not touched meanwhile go back to their defaults.
TEST_F(FailedHemaTest, ALimitTypedWhileTheResetIsStoredStaysInItsField)
{
    // Only Hb is remembered before the reset.
    runSync(ui.db().setSetting(ReplicateCbcTab::settingKey(), QStringLiteral(R"({"Hb":2})")));
    auto *r = place(new ReplicateCbcTab);
    ASSERT_TRUE(waitUntil([&] { return r->cvLoaded(); }));
    test::OtherConnection other(ui.database.path());
    other.holdWrite(QStringLiteral("other_write"), 1200);
    // The reset is pressed while the file is held, and WBC is typed while that reset still waits.
    QTest::mouseClick(r->resetButton(), Qt::LeftButton);
    retype(field(r, "WBC", 1), "2.5");
    // The default Hb limit, formatted the same way the tab writes limits into its fields.
    const QString hbDefault = ReplicateCbcTabState::limitText(cbcParams[param("Hb")].defaultCv);
    ASSERT_TRUE(waitUntil([&] { return field(r, "Hb", 1)->text() == hbDefault; }));
    EXPECT_EQ(field(r, "WBC", 1)->text(), QStringLiteral("2.5"));
    // Once stored, the setting holds only the limit typed during the wait: the reset removed Hb.
    EXPECT_TRUE(waitUntil([&] { return setting(ReplicateCbcTab::settingKey()) == QStringLiteral(R"({"WBC":2.5})"); }))
        << setting(ReplicateCbcTab::settingKey()).value_or(QString()).toStdString();
    EXPECT_EQ(r->replicate().limitInForce(param("WBC"), QString()), 2.5);
    other.release();
}

} // namespace
} // namespace qc
