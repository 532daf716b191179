// The hematology tabs say when a save, a delete or a reading fails, and keep what was typed.
#include "core/theme/app_theme.h"
#include "features/hematology/check_tab.h"
#include "features/hematology/hema_test_types.h"
#include "features/hematology/worksheet_tab.h"
#include "hematology/hema_ui_fixture.h"
#include "support/failing_file.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

using test::HemaUiTest;
using test::runSync;
using test::waitUntil;


class FailedHemaTest : public HemaUiTest {
protected:
    TBrittinTab *tBrittin5() { return place(new TBrittinTab(TBrittinConfig::fiveSamples(), hemaTestType::tBrittin5)); }
    QString failureShown() { return test::failureShown(&window); }
};

TEST_F(FailedHemaTest, ASheetThatCannotBeSavedEditedOrDeletedSaysSoAndKeepsItsFields)
{
    TBrittinTab *t = tBrittin5();
    type(field(t, "WBC", 0), "1 2");

    test::refuseWrites(ui.database);
    clickSave(t);
    EXPECT_EQ(failureShown(), QStringLiteral("برگه ذخیره نشد: ") + test::kReadOnlyReason);
    EXPECT_FALSE(t->isBusy());
    EXPECT_EQ(field(t, "WBC", 0)->text(), QStringLiteral("1 2"));
    EXPECT_TRUE(rows(hemaTestType::tBrittin5).empty());

    test::refuseWrites(ui.database, false);
    clickSave(t);
    ASSERT_EQ(rows(hemaTestType::tBrittin5).size(), 1u);
    QWidget *row = t->findChild<QWidget *>(QStringLiteral("historyRow"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("loadRowButton")), Qt::LeftButton);
    retype(field(t, "WBC", 0), "3 4");

    test::refuseWrites(ui.database);
    clickSave(t);
    EXPECT_EQ(failureShown(), QStringLiteral("ویرایش برگه ذخیره نشد: ") + test::kReadOnlyReason);
    EXPECT_EQ(field(t, "WBC", 0)->text(), QStringLiteral("3 4"));
    EXPECT_TRUE(t->state().editingId.has_value()) << "still editing the same sheet";
    EXPECT_TRUE(rows(hemaTestType::tBrittin5).front().payload.contains(QStringLiteral(R"("WBC":"1 2")")));

    SnackBar::show(&window, QStringLiteral("-"));
    row = t->findChild<QWidget *>(QStringLiteral("historyRow"));
    QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("deleteRowButton")), Qt::LeftButton);
    EXPECT_EQ(failureShown(), QStringLiteral("برگه حذف نشد: ") + test::kReadOnlyReason);
    EXPECT_FALSE(t->isBusy());
    EXPECT_EQ(rows(hemaTestType::tBrittin5).size(), 1u);
    EXPECT_EQ(t->findChildren<QWidget *>(QStringLiteral("historyRow")).size(), 1);
}

TEST_F(FailedHemaTest, ACheckThatCannotBeStoredSaysSoAndKeepsTheForm)
{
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
    const QString remembered = QStringLiteral(R"({"Hb":2,"Plt":5})");
    runSync(ui.db().setSetting(ReplicateCbcTab::settingKey(), remembered));
    auto *r = place(new ReplicateCbcTab);
    ASSERT_TRUE(waitUntil([&] { return r->cvLoaded(); }));
    ASSERT_EQ(field(r, "Hb", 1)->text(), QStringLiteral("2.0"));

    test::refuseWrites(ui.database);
    QTest::mouseClick(r->resetButton(), Qt::LeftButton);
    EXPECT_EQ(failureShown(), ReplicateCbcTab::cvNotReset() + QStringLiteral(": ") + test::kReadOnlyReason);
    test::refuseWrites(ui.database, false);
    EXPECT_EQ(setting(ReplicateCbcTab::settingKey()), remembered);
    EXPECT_EQ(field(r, "Hb", 1)->text(), QStringLiteral("2.0"));
    EXPECT_EQ(field(r, "Plt", 1)->text(), QStringLiteral("5.0"));
    EXPECT_EQ(r->replicate().limitInForce(param("Hb"), QString()), 2.0);

    retype(field(r, "WBC", 1), "2.5");
    ASSERT_TRUE(waitUntil([&] { return setting(ReplicateCbcTab::settingKey()) != remembered; }));
    EXPECT_EQ(setting(ReplicateCbcTab::settingKey()), QStringLiteral(R"({"Hb":2.0,"Plt":5.0,"WBC":2.5})"));
}

TEST_F(FailedHemaTest, ASavedListThatCannotBeReadSaysSo)
{
    test::OtherProgramHolds other(ui.database);
    window.layout()->addWidget(new TBrittinTab(TBrittinConfig::fiveSamples(), hemaTestType::tBrittin5));
    EXPECT_EQ(failureShown(), WorksheetTab::historyNotRead() + QStringLiteral(": ") + test::kInUseReason);
}

} // namespace
} // namespace qc
