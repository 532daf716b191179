#include "core/utils/text.h"
#include "hema_ui_fixture.h"
#include "support/reading_order.h"

#include "core/database/sqlite.h"
#include "core/utils/numbers.h"
#include "core/theme/app_theme.h"
#include "features/hematology/hema_test_types.h"

#include <QScrollBar>
#include <QSemaphore>

#include <functional>

#include <nlohmann/json.hpp>

namespace qc {
namespace {

using nlohmann::ordered_json;
using test::HemaUiTest;
using test::runSync;
using test::waitUntil;

class WorksheetTabTest : public HemaUiTest {
protected:
    TBrittinTab *tBrittin5() { return place(new TBrittinTab(TBrittinConfig::fiveSamples(), hemaTestType::tBrittin5)); }
    ReplicateCbcTab *replicateTab()
    {
        auto *tab = place(new ReplicateCbcTab);
        EXPECT_TRUE(waitUntil([&] { return tab->cvLoaded(); }));
        return tab;
    }
    std::vector<std::string> cvKeys()
    {
        std::vector<std::string> keys;
        const ordered_json stored = ordered_json::parse(setting(ReplicateCbcTab::settingKey()).value_or("{}").toStdString());
        for (const auto &[k, v] : stored.items())
            keys.push_back(k);
        return keys;
    }
    QStringList limitTexts(WorksheetTab *tab)
    {
        QStringList out;
        for (std::size_t i = 0; i < cbcParams.size(); ++i)
            out << tab->field(i, 1)->text();
        return out;
    }
    const QStringList kDefaultLimits = {"3.0", "1.5", "1.5", "1.5", "1.5", "1.5", "1.5", "4.0"};
};

TEST_F(WorksheetTabTest, ResultLinesOfTheThreeSheets)
{
    TBrittinTab *t = tBrittin5();
    type(field(t, "WBC", 0), "7.2 7.5 6.9 7.1 7.4");
    type(field(t, "WBC", 1), "7.0 7.6 6.8 7.2 7.1");
    type(field(t, "RBC", 0), "4.50 4.62 4.48 4.55 4.60");
    type(field(t, "RBC", 1), "4.41 4.50 4.43 4.47 4.52");
    type(field(t, "Hb", 0), "12");
    type(field(t, "Hb", 1), "13");
    type(field(t, "Plt", 0), "7 8 9");
    type(field(t, "Plt", 1), "6 7 8");
    EXPECT_EQ(line(t, "WBC"), (QStringList{"n=5", "میانگین d=0.080", "SD=0.179", "tn=1.000", "تأیید کالیبراسیون"}));
    EXPECT_EQ(line(t, "RBC").last(), QStringLiteral("اختلاف معنادار"));
    EXPECT_EQ(line(t, "RBC")[3], QStringLiteral("tn=7.483"));
    EXPECT_EQ(line(t, "Hb"), QStringList{});  // one pair: no line
    // The same shift in every sample: no spread, an unbounded tn, a fail.
    EXPECT_EQ(line(t, "Plt"), (QStringList{"n=3", "میانگین d=1.000", "SD=0.000", "tn=∞", "اختلاف معنادار"}));
    delete t;

    auto *d = place(new DuplicateCbcTab);
    type(field(d, "WBC", 0), "10 20 30");
    type(field(d, "WBC", 1), "9 19 20");
    type(field(d, "Hb", 0), "5");
    type(field(d, "Hb", 1), "4");
    EXPECT_EQ(line(d, "WBC"), (QStringList{"SD=4.123", "2SD=8.246", "1 نمونه خارج از حد", "مردود"}));
    EXPECT_EQ(line(d, "Hb"), (QStringList{"SD=0.707", "2SD=1.414", "قبول"}));
    delete d;

    ReplicateCbcTab *r = replicateTab();
    const QString values = QStringLiteral("7.1, 7.3، 7.2 7.0");
    type(field(r, "WBC", 0), values);
    type(field(r, "Hb", 0), values);
    const QString amber = QStringLiteral("کمتر از 20 داده (4/20) — نتیجه معتبر نیست");
    // Four values: the result is not valid, and that is the only verdict shown.
    EXPECT_EQ(line(r, "WBC"), (QStringList{"n=4", "میانگین=7.15", "SD=0.129", "CV=1.81٪", amber}));
    EXPECT_EQ(line(r, "Hb"), (QStringList{"n=4", "میانگین=7.15", "SD=0.129", "CV=1.81٪", amber}));
    QString nineteen, twenty;
    for (int i = 0; i < 19; ++i)
        nineteen += QString::number(10 + i % 3) + QLatin1Char(' ');
    twenty = nineteen + QStringLiteral("11");
    r->field(param("RBC"), 0)->setText(nineteen);
    r->field(param("Hct"), 0)->setText(twenty);
    r->field(param("MCV"), 0)->setText(QStringLiteral("5"));
    EXPECT_TRUE(line(r, "RBC").last().contains(QStringLiteral("(19/20)")));
    EXPECT_EQ(line(r, "Hct").size(), 5);
    EXPECT_FALSE(line(r, "Hct").last().contains(QStringLiteral("معتبر نیست")));
    EXPECT_FALSE(line(r, "Hct").join(' ').contains(QStringLiteral("/20")));
    EXPECT_EQ(line(r, "MCV"), QStringList{});
}

TEST_F(WorksheetTabTest, TextsThatAreNotNumbersAreNamedAndNotSaved)
{
    auto *d = place(new DuplicateCbcTab);
    // A decimal comma splits a number: two pairs.
    type(field(d, "WBC", 0), "12,5");
    type(field(d, "WBC", 1), "12 5");
    EXPECT_EQ(line(d, "WBC").first(), QStringLiteral("SD=0.000"));
    EXPECT_EQ(field(d, "WBC", 0)->error(), QString());

    TextField *persian = field(d, "Hb", 0);
    type(persian, QStringLiteral("۱۲ ۱۳"));
    EXPECT_EQ(withoutDirectionMarks(persian->error()),
              QStringLiteral("«۱۲» عدد نیست؛ عددها را با ارقام لاتین و نقطه\u200cی اعشار بنویسید."));
    clickSave(d);
    EXPECT_TRUE(rows(hemaTestType::duplicate).empty());
    EXPECT_EQ(window.focusWidget(), persian->edit());

    // A number beyond what the program carries is named apart, and holds the save back too.
    retype(persian, QStringLiteral("12 1e300 13"));
    EXPECT_EQ(withoutDirectionMarks(persian->error()),
              QStringLiteral("«1e300» خارج از محدوده\u200cی قابل پذیرش است."));
    clickSave(d);
    EXPECT_TRUE(rows(hemaTestType::duplicate).empty());
    EXPECT_EQ(window.focusWidget(), persian->edit());

    retype(persian, QStringLiteral("12 13"));
    EXPECT_EQ(persian->error(), QString());
    clickSave(d);
    EXPECT_EQ(rows(hemaTestType::duplicate).size(), 1u);
}

TEST_F(WorksheetTabTest, SaveLoadEditAndDelete)
{
    TBrittinTab *t = tBrittin5();
    EXPECT_EQ(t->saveButton()->text(), QStringLiteral("ذخیره برگه"));
    EXPECT_TRUE(t->newSheetButton()->isHidden());
    type(field(t, "WBC", 0), "1 2");
    clickSave(t);
    EXPECT_EQ(snack(), QStringLiteral("برگه ذخیره شد"));
    clock::setNowForTesting(now + 60'000);
    clickSave(t);
    std::vector<HemaWorksheetRow> saved = rows(hemaTestType::tBrittin5);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].title, QStringLiteral("T-Brittin 5"));
    EXPECT_EQ(saved[0].refDate, now + 60'000);
    // Two sheets listed, none being edited; the label is the creation time.
    QList<QWidget *> listed = t->findChildren<QWidget *>(QStringLiteral("historyRow"));
    ASSERT_EQ(listed.size(), 2);
    for (QWidget *row : listed)
        EXPECT_FALSE(row->property("editing").toBool());
    EXPECT_EQ(test::plainText(listed[1]->findChild<QLabel *>(QStringLiteral("historyLabel"))->text()),
              QStringLiteral("1 فروردین 1403 - 09:05"));

    // Load the older one, change it and save: same row, creation time kept.
    const qint64 older = saved[1].id;
    QTest::mouseClick(listed[1]->findChild<QPushButton *>(QStringLiteral("loadRowButton")), Qt::LeftButton);
    EXPECT_EQ(field(t, "WBC", 0)->text(), QStringLiteral("1 2"));
    EXPECT_EQ(t->saveButton()->text(), QStringLiteral("ذخیره ویرایش"));
    EXPECT_FALSE(t->newSheetButton()->isHidden());
    retype(field(t, "WBC", 0), "3 4");
    clock::setNowForTesting(now + 120'000);
    clickSave(t);
    EXPECT_EQ(snack(), QStringLiteral("ویرایش ذخیره شد"));
    saved = rows(hemaTestType::tBrittin5);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].id, older);
    EXPECT_EQ(saved[1].createdAt, now);
    EXPECT_EQ(saved[1].refDate, now + 120'000);
    EXPECT_TRUE(saved[1].payload.contains(QStringLiteral(R"("WBC":"3 4")")));
    listed = t->findChildren<QWidget *>(QStringLiteral("historyRow"));
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[1]->property("editing").toBool());
    EXPECT_NE(listed[1]->findChild<QLabel *>(QStringLiteral("editingMark")), nullptr);

    // Deleting the edited row: new mode, the fields kept.
    QTest::mouseClick(listed[1]->findChild<QPushButton *>(QStringLiteral("deleteRowButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return t->findChildren<QWidget *>(QStringLiteral("historyRow")).size() == 1; }));
    EXPECT_EQ(t->state().editingId, std::nullopt);
    EXPECT_EQ(t->saveButton()->text(), QStringLiteral("ذخیره برگه"));
    EXPECT_EQ(field(t, "WBC", 0)->text(), QStringLiteral("3 4"));
    EXPECT_EQ(rows(hemaTestType::tBrittin5).size(), 1u);

    // "برگه جدید" empties the sheet.
    QTest::mouseClick(t->findChildren<QWidget *>(QStringLiteral("historyRow"))[0]->findChild<QPushButton *>(
                          QStringLiteral("loadRowButton")),
                      Qt::LeftButton);
    QTest::mouseClick(t->newSheetButton(), Qt::LeftButton);
    EXPECT_EQ(field(t, "WBC", 0)->text(), QString());
    EXPECT_EQ(t->state().editingId, std::nullopt);
}

TEST_F(WorksheetTabTest, SheetDeletedElsewhereIsSavedAsNew)
{
    auto *d = place(new DuplicateCbcTab);
    type(field(d, "MCV", 0), "80");
    clickSave(d);
    ASSERT_TRUE(waitUntil([&] { return !d->findChildren<QWidget *>(QStringLiteral("historyRow")).isEmpty(); }));
    QTest::mouseClick(d->findChildren<QWidget *>(QStringLiteral("historyRow"))[0]->findChild<QPushButton *>(
                          QStringLiteral("loadRowButton")),
                      Qt::LeftButton);
    ASSERT_TRUE(d->state().editingId);
    {
        // Another window over the same file.
        sqlite::Connection other(ui.database.path());
        other.execute(QStringLiteral("DELETE FROM hema_worksheet"));
    }
    retype(field(d, "MCV", 0), "81");
    clickSave(d);
    EXPECT_EQ(snack(), QStringLiteral("برگه ذخیره شد"));
    const std::vector<HemaWorksheetRow> saved = rows(hemaTestType::duplicate);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].payload.contains(QStringLiteral(R"("MCV":"81")")));
    EXPECT_EQ(d->state().editingId, std::nullopt);
}

TEST_F(WorksheetTabTest, DoubleClickStoresOnceAndAClosedTabShowsNothing)
{
    auto *d = place(new DuplicateCbcTab);
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !d->isBusy(); }));
    EXPECT_EQ(rows(hemaTestType::duplicate).size(), 1u);

    SnackBar::current(&window)->deleteLater();
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(&window) == nullptr; }));
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    delete d;
    ASSERT_TRUE(waitUntil([&] { return rows(hemaTestType::duplicate).size() == 2u; }));
    QTest::qWait(50);
    EXPECT_EQ(SnackBar::current(&window), nullptr);
}

TEST_F(WorksheetTabTest, CvLimitInForceAndItsPersistence)
{
    runSync(ui.db().setSetting(ReplicateCbcTab::settingKey(), QStringLiteral(R"({"Hb":2,"MCV":"x","Plt":5})")));
    ReplicateCbcTab *r = replicateTab();
    // Saved limits fill their fields; a non-number entry is skipped.
    EXPECT_EQ(limitTexts(r), (QStringList{"3.0", "1.5", "2.0", "1.5", "1.5", "1.5", "1.5", "5.0"}));
    EXPECT_EQ(setting(ReplicateCbcTab::settingKey()), QStringLiteral(R"({"Hb":2,"MCV":"x","Plt":5})"));

    // In force: the field, else the saved limit, else the default.
    const ReplicateCbcTabState &st = r->replicate();
    EXPECT_EQ(st.limitInForce(param("Hb"), "0.5"), 0.5);
    EXPECT_EQ(st.limitInForce(param("Hb"), ""), 2.0);
    EXPECT_EQ(st.limitInForce(param("WBC"), "abc"), 3.0);

    // A refused limit shows its message, is not remembered and blocks the save.
    for (const char *bad : {"abc", "0", "-1"}) {
        retype(field(r, "MCH", 1), bad);
        EXPECT_EQ(field(r, "MCH", 1)->error(), ReplicateCbcTabState::cvMessage()) << bad;
    }
    clickSave(r);
    EXPECT_TRUE(rows(hemaTestType::replicate).empty());
    EXPECT_EQ(setting(ReplicateCbcTab::settingKey()), QStringLiteral(R"({"Hb":2,"MCV":"x","Plt":5})"));
    retype(field(r, "MCH", 1), "");
    EXPECT_EQ(field(r, "MCH", 1)->error(), QString());

    // A valid edit writes the whole map, saved entries first.
    retype(field(r, "WBC", 1), "2.5");
    EXPECT_EQ(cvKeys(), (std::vector<std::string>{"Hb", "Plt", "WBC"}));
    EXPECT_EQ(ordered_json::parse(setting(ReplicateCbcTab::settingKey())->toStdString())["WBC"], 2.5);

    // Saving, loading and a new sheet write nothing; loading takes the sheet's own limits.
    runSync(ui.db().setSetting(ReplicateCbcTab::settingKey(), QStringLiteral(R"({"Hb":2})")));
    clickSave(r);
    QTest::mouseClick(r->findChildren<QWidget *>(QStringLiteral("historyRow"))[0]->findChild<QPushButton *>(
                          QStringLiteral("loadRowButton")),
                      Qt::LeftButton);
    EXPECT_EQ(field(r, "WBC", 1)->text(), QStringLiteral("2.5"));
    QTest::mouseClick(r->newSheetButton(), Qt::LeftButton);
    EXPECT_EQ(field(r, "WBC", 1)->text(), QStringLiteral("2.5"));  // the remembered limit
    EXPECT_EQ(setting(ReplicateCbcTab::settingKey()), QStringLiteral(R"({"Hb":2})"));

    // The reset stores "{}" and puts the defaults back.
    QTest::mouseClick(r->resetButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return limitTexts(r) == kDefaultLimits; }));
    EXPECT_EQ(setting(ReplicateCbcTab::settingKey()), QStringLiteral("{}"));
}

TEST_F(WorksheetTabTest, CvSettingEdgeCases)
{
    // Unreadable JSON keeps the defaults; the next edit writes a fresh object.
    runSync(ui.db().setSetting(ReplicateCbcTab::settingKey(), QStringLiteral("{not json")));
    ReplicateCbcTab *r = replicateTab();
    EXPECT_EQ(limitTexts(r), kDefaultLimits);
    retype(field(r, "Plt", 1), "6");
    EXPECT_EQ(setting(ReplicateCbcTab::settingKey()), QStringLiteral(R"({"Plt":6.0})"));
    delete r;

    // An edit before the saved limits arrive keeps them, and is not overwritten by them.
    runSync(ui.db().setSetting(ReplicateCbcTab::settingKey(), QStringLiteral(R"({"Hb":2,"WBC":9})")));
    // Hold the database worker so that the tab's reading of the setting waits behind it.
    QSemaphore gate;
    DatabaseJob<void> held = ui.db().run([&gate](sqlite::Connection &) { gate.acquire(); });
    auto *early = new ReplicateCbcTab;
    window.layout()->addWidget(early);
    retype(early->field(param("WBC"), 1), "2.5");
    const bool loadedEarly = early->cvLoaded();
    gate.release();
    ASSERT_FALSE(loadedEarly);
    ASSERT_TRUE(waitUntil([&] { return early->cvLoaded(); }));
    EXPECT_EQ(early->field(param("WBC"), 1)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(early->field(param("Hb"), 1)->text(), QStringLiteral("2.0"));
    EXPECT_EQ(setting(ReplicateCbcTab::settingKey()), QStringLiteral(R"({"Hb":2.0,"WBC":2.5})"));
}

TEST_F(WorksheetTabTest, TBrittinExplanationNamesItsOwnConfiguration)
{
    const auto text = [](const char *samples, const char *t) {
        return QStringLiteral("تصدیق کالیبراسیون CBC با ") + QLatin1String(samples)
            + QStringLiteral(" نمونه در دو روز. برای هر پارامتر مقادیر روز اول و روز دوم را وارد کنید (با فاصله جدا "
                             "شوند). قبولی وقتی است که tn ≤ ")
            + QLatin1String(t) + QLatin1Char('.');
    };
    const auto shown = [](const TBrittinTabState &st) {
        return test::plainText(st.explanation()).replace(QChar(0x00A0), QLatin1Char(' '));
    };
    EXPECT_EQ(shown(TBrittinTabState(TBrittinConfig::fiveSamples(), "tbritin5")), text("5", "2.78"));
    EXPECT_EQ(shown(TBrittinTabState(TBrittinConfig::tenSamples(), "tbritin10")), text("10", "2.26"));
}

TEST_F(WorksheetTabTest, AdviceFollowsTheSheet)
{
    auto *d = place(new DuplicateCbcTab);
    auto analysis = [&] { return withoutDirectionMarks(d->findChild<QLabel *>(QStringLiteral("analysis"))->text()); };
    // An empty sheet judged nothing: it is not said to hold for every parameter.
    EXPECT_EQ(analysis(), QStringLiteral("داده\u200cای برای تحلیل ثبت نشده است."));
    QLineEdit *focused = field(d, "WBC", 0)->edit();
    type(field(d, "WBC", 0), "10 20 30");
    type(field(d, "WBC", 1), "9 19 20");
    EXPECT_TRUE(analysis().startsWith(QStringLiteral("در پارامتر(های) WBC اختلاف")));
    EXPECT_EQ(d->findChildren<QLabel *>(QStringLiteral("action")).size(), 4);
    // Fields are never rebuilt while typing: focus and cursor stay.
    EXPECT_EQ(field(d, "WBC", 0)->edit(), focused);
    EXPECT_EQ(window.focusWidget(), field(d, "WBC", 1)->edit());
    EXPECT_EQ(field(d, "WBC", 1)->edit()->cursorPosition(), 7);
}

// Loading a saved sheet fills the fields and changes the advice above the list at once; the row
// pressed stays where it is on the screen, and so does the row that takes a deleted row's place.
TEST_F(WorksheetTabTest, TheRowActedOnStaysWhereItIsOnTheScreen)
{
    auto *d = place(new DuplicateCbcTab);
    // One sheet with differences in every parameter (a tall advice), then plain ones.
    for (std::size_t i = 0; i < cbcParams.size(); ++i) {
        type(d->field(i, 0), "10 20 30");
        type(d->field(i, 1), "9 19 20");
    }
    clickSave(d);
    const qint64 tall = rows(hemaTestType::duplicate).front().id;
    QTest::mouseClick(d->newSheetButton(), Qt::LeftButton);
    for (int k = 1; k <= 6; ++k) {
        clock::setNowForTesting(now + k * 60'000);
        d->newSheet();
        type(field(d, "WBC", 0), "10 20 30");
        type(field(d, "WBC", 1), "10 20 30");
        clickSave(d);
    }
    d->newSheet();
    const auto rowOf = [&](qint64 id) -> QWidget * {
        for (QWidget *row : d->findChildren<QWidget *>(QStringLiteral("historyRow")))
            if (row->isVisible() && row->property("rowId").toLongLong() == id)
                return row;
        return nullptr;
    };
    const auto onScreen = [&](qint64 id) -> std::optional<int> {
        QWidget *row = rowOf(id);
        if (!row)
            return std::nullopt;
        return row->mapTo(d->viewport(), QPoint()).y();
    };
    ASSERT_TRUE(waitUntil([&] { return rowOf(tall) != nullptr; }));
    // The list in view, the page scrolled part of the way.
    d->widget()->layout()->activate();
    d->verticalScrollBar()->setValue(rowOf(tall)->mapTo(d->widget(), QPoint()).y() - 300);
    QCoreApplication::processEvents();
    const std::optional<int> before = onScreen(tall);
    ASSERT_TRUE(before);
    const int listBefore = rowOf(tall)->mapTo(d->widget(), QPoint()).y();

    QTest::mouseClick(rowOf(tall)->findChild<QPushButton *>(QStringLiteral("loadRowButton")), Qt::LeftButton);
    ASSERT_EQ(d->state().editingId, tall);
    // The advice above grew: the list lies lower in the page than it did.
    ASSERT_TRUE(waitUntil([&] { return rowOf(tall) && rowOf(tall)->mapTo(d->widget(), QPoint()).y() > listBefore + 20; }));
    EXPECT_TRUE(waitUntil([&] { return onScreen(tall) == before; })) << onScreen(tall).value_or(-1) << " " << *before;

    // Deleting a plain row, with room below for the page to close up: the row after it comes up
    // into its place.
    d->verticalScrollBar()->setValue(d->verticalScrollBar()->maximum() - 150);
    QCoreApplication::processEvents();
    const std::vector<HemaWorksheetRow> saved = rows(hemaTestType::duplicate);
    const qint64 gone = saved[2].id, next = saved[3].id;
    const std::optional<int> place = onScreen(gone);
    ASSERT_TRUE(place);

    QTest::mouseClick(rowOf(gone)->findChild<QPushButton *>(QStringLiteral("deleteRowButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rowOf(gone) == nullptr && !d->isBusy(); }));
    EXPECT_TRUE(waitUntil([&] { return onScreen(next) == place; })) << onScreen(next).value_or(-1) << " " << *place;

}

// A parameter whose field shows a message is not judged: its line keeps the numbers read so far
// (none on a sheet that pairs its lists by position) but shows no badge, no flagged samples and
// no count warning, and the advice leaves it out.
TEST_F(WorksheetTabTest, AParameterWithUnreadableInputIsNotJudged)
{
    struct Case {
        const char *name;
        std::function<WorksheetTab *()> make;
        QString first, second;    // WBC's fields, judged as failing when read whole
        int side;                 // the field given an unreadable text
        QString unreadable;       // that field's text with a piece that is not a number
        // The leading items of the unjudged line; none where the two lists pair by position, as
        // a piece left out gives every later value another partner.
        QStringList numbersKept;
    };
    const Case cases[] = {
        {"T-Brittin", [&] { return tBrittin5(); }, "4.50 4.62 4.48 4.55 4.60", "4.41 4.50 4.43 4.47 4.52", 0,
         "4.50 x 4.62 4.48 4.55", {}},
        {"duplicate", [&] { return place(new DuplicateCbcTab); }, "10 20 30", "9 19 20", 1, "9 ۲۱ 19 20", {}},
        {"replicate values", [&] { return replicateTab(); }, "7.1 7.3 7.2 7.0", "0.5", 0, "7.1 7.3 7.2 7.0 7.3x",
         {"n=4"}},
        {"replicate limit", [&] { return replicateTab(); }, "7.1 7.3 7.2 7.0", "0.5", 1, "0",
         {"n=4", "میانگین=7.15", "SD=0.129", "CV=1.81٪"}},
        // Numbers beyond what the program carries are refused the same way and never reach a figure.
        {"T-Brittin out of range", [&] { return tBrittin5(); }, "4.50 4.62 4.48 4.55 4.60", "4.41 4.50 4.43 4.47 4.52",
         0, "4.50 4.62 4.48 4.55 1e308", {}},
        {"duplicate out of range", [&] { return place(new DuplicateCbcTab); }, "10 20 30", "9 19 20", 1,
         "9 -1e300 19 20", {}},
        {"replicate values out of range", [&] { return replicateTab(); }, "7.1 7.3 7.2 7.0", "0.5", 0,
         "7.1 7.3 7.2 7.0 1e-400", {"n=4"}},
        {"replicate limit out of range", [&] { return replicateTab(); }, "7.1 7.3 7.2 7.0", "0.5", 1, "1e300",
         {"n=4", "میانگین=7.15", "SD=0.129", "CV=1.81٪"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorksheetTab *tab = c.make();
        auto analysis = [&] { return withoutDirectionMarks(tab->findChild<QLabel *>(QStringLiteral("analysis"))->text()); };
        auto badges = [&] { return tab->resultLine(param("WBC"))->findChildren<StatusBadge *>().size(); };
        retype(field(tab, "WBC", 0), c.first);
        retype(field(tab, "WBC", 1), c.second);  // the replicate's limit field starts filled
        ASSERT_GT(badges(), 0);
        ASSERT_TRUE(analysis().contains(QStringLiteral("WBC")));

        retype(field(tab, "WBC", c.side), c.unreadable);
        EXPECT_FALSE(field(tab, "WBC", c.side)->error().isEmpty());
        EXPECT_EQ(badges(), 0);
        EXPECT_EQ(line(tab, "WBC").mid(0, c.numbersKept.size()), c.numbersKept);
        EXPECT_EQ(line(tab, "WBC").isEmpty(), c.numbersKept.isEmpty());
        EXPECT_FALSE(line(tab, "WBC").join(' ').contains(QStringLiteral("خارج از حد")));
        EXPECT_FALSE(analysis().contains(QStringLiteral("WBC")));

        // Mended, it is judged again.
        retype(field(tab, "WBC", c.side), c.side == 0 ? c.first : c.second);
        EXPECT_GT(badges(), 0);
        EXPECT_TRUE(analysis().contains(QStringLiteral("WBC")));
        delete tab;
    }
}

// The advice names the parameters it judged and those it left out as lists in its sentences; each
// list reads from the right, its first name first, as the sentence around it does.
TEST_F(WorksheetTabTest, TheAdviceListsItsParametersFromTheRight)
{
    struct Case {
        const char *name;
        std::function<WorksheetTab *()> make;
        QString first, second;  // WBC and Hb are filled and hold, every other parameter is left out
        QStringList judged;
    };
    const Case cases[] = {
        {"T-Brittin", [&] { return tBrittin5(); }, "7.1 7.2 7.4 7.0 7.3", "7.2 7.1 7.0 7.3 7.2", {"WBC", "Hb"}},
        {"duplicate", [&] { return place(new DuplicateCbcTab); }, "10 20 30 40", "10.1 19.9 30.1 39.9", {"WBC", "Hb"}},
    };
    const QStringList leftOut = {"RBC", "Hct", "MCV", "MCH", "MCHC", "Plt"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorksheetTab *tab = c.make();
        for (const char *name : {"WBC", "Hb"}) {
            retype(field(tab, name, 0), c.first);
            retype(field(tab, name, 1), c.second);
        }
        auto *analysis = tab->findChild<QLabel *>(QStringLiteral("analysis"));
        ASSERT_TRUE(analysis);
        const QString shown = analysis->text();
        EXPECT_TRUE(test::readsInOrder(shown, c.judged, true, Qt::LayoutDirectionAuto, analysis->font()))
            << withoutDirectionMarks(shown).toStdString();
        EXPECT_TRUE(test::readsInOrder(shown, leftOut + QStringList{QStringLiteral("ارزیابی")}, true,
                                       Qt::LayoutDirectionAuto, analysis->font()));
        bool sawList = false;
        for (QLabel *action : tab->findChildren<QLabel *>(QStringLiteral("action"))) {
            if (!withoutDirectionMarks(action->text()).contains(QStringLiteral("RBC")))
                continue;
            sawList = true;
            EXPECT_TRUE(test::readsInOrder(action->text(), QStringList{QStringLiteral("برای")} + leftOut, true,
                                           Qt::LayoutDirectionAuto, action->font()))
                << withoutDirectionMarks(action->text()).toStdString();
        }
        EXPECT_TRUE(sawList);
        delete tab;
    }
}

} // namespace
} // namespace qc
