// The material, analyte and profile dialogs over a real database: what they store, the
// messages under their fields, cancelling, double presses and trying again after a failure.

#include "biochem/dialogs/dialog_fixture.h"
#include "core/utils/numbers.h"
#include "core/widgets/field_block.h"
#include "features/biochemistry/biochem_service.h"
#include "features/biochemistry/dialogs/analyte_dialog.h"
#include "features/biochemistry/dialogs/material_dialogs.h"
#include "features/biochemistry/dialogs/profile_dialog.h"
#include "features/controls/controls_repository.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qc {
namespace {

// ---- new material --------------------------------------------------------------------------

using MaterialDialogTest = DialogFixture;

// The pasted lines trace as follows: the blank and whitespace-only lines are skipped, the Arabic
// comma splits "BUN،3" like a comma, "ALT" has no CV, the empty piece of "Na, " stores NULL, and
// "K,1e1,extra" keeps 1e1 = 10 and ignores the third piece. That gives five analyte rows.
TEST_F(MaterialDialogTest, StoresTheMaterialAndOneAnalytePerLine)
{
    QCoro::Task<std::optional<bool>> shown = showMaterialDialog(&screen, repo);
    auto *d = dialog<MaterialDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowModality(), Qt::WindowModal);
    EXPECT_EQ(d->level()->currentText(), QStringLiteral("Normal"));
    type(d->name(), QStringLiteral("  Lipid control "));
    type(d->company(), QStringLiteral(" Acme  "));
    d->level()->setCurrentText(QStringLiteral("High"));
    d->analytes()->setPlainText(QStringLiteral("Glu,2.5\n\n  \nBUN،3\nALT\nNa, \nK,1e1,extra"));
    press(d);
    // true means saved, false means cancelled and nullopt means no answer; later tests check each
    // of the three.
    EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(true));

    const sqlite::Rows m = rows(QStringLiteral("SELECT * FROM control_materials"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].value("name"), QStringLiteral("Lipid control"));
    EXPECT_EQ(m[0].value("company"), QStringLiteral("Acme"));
    EXPECT_EQ(m[0].value("level"), QStringLiteral("High"));
    // The section is never typed in the dialog; the stored "biochem" shows the dialog sets it
    // itself.
    EXPECT_EQ(m[0].value("section"), QStringLiteral("biochem"));

    const sqlite::Rows a = rows(QStringLiteral("SELECT name, acceptable_cv, material_id FROM analytes ORDER BY id"));
    ASSERT_EQ(a.size(), 5u);
    const struct {
        const char *name;
        QVariant cv;
    } expected[] = {{"Glu", 2.5}, {"BUN", 3.0}, {"ALT", QVariant()}, {"Na", QVariant()}, {"K", 10.0}};
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].value("name").toString(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(a[i].value("acceptable_cv"), expected[i].cv);
        EXPECT_EQ(a[i].value("material_id"), m[0].value("id"));
    }
}

// A company of only spaces is trimmed to empty and stored as empty text, not NULL; the IS NULL
// column tells the two apart, because both read back as an empty QString.
TEST_F(MaterialDialogTest, EmptyCompanyIsStoredAsEmptyText)
{
    QCoro::Task<std::optional<bool>> shown = showMaterialDialog(&screen, repo);
    auto *d = dialog<MaterialDialog>();
    ASSERT_TRUE(d);
    type(d->name(), QStringLiteral("Control A"));
    type(d->company(), QStringLiteral("   "));
    press(d);
    EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(true));
    const sqlite::Rows m = rows(QStringLiteral("SELECT company, company IS NULL AS missing FROM control_materials"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].value("missing").toLongLong(), 0);
    EXPECT_EQ(m[0].value("company").toString(), QString());
    // With the analyte box left empty, the material is stored with no analyte rows.
    EXPECT_EQ(count(QStringLiteral("analytes")), 0);
}

TEST_F(MaterialDialogTest, InvalidInputShowsItsMessageAndStoresNothing)
{
    QCoro::Task<std::optional<bool>> shown = showMaterialDialog(&screen, repo);
    auto *d = dialog<MaterialDialog>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->name()->error().isEmpty());
    type(d->name(), QStringLiteral("   "));
    d->analytes()->setPlainText(QStringLiteral("Glu,2\n ,3"));
    press(d);
    // Each press is followed by waitIdle, so the error checks run only after the dialog has left
    // its saving state.
    EXPECT_TRUE(waitIdle(d));
    EXPECT_EQ(d->name()->error(), QStringLiteral("نام را وارد کنید"));
    EXPECT_FALSE(d->analytesError()->isHidden());
    // Lines are counted from 1 over the raw text, so " ,3", the second line, is the line named;
    // the name error and the line error show together.
    EXPECT_EQ(d->analytesError()->text(), QStringLiteral("نام تست در خط 2 را وارد کنید"));

    // With a name, the line without a name still holds everything back.
    type(d->name(), QStringLiteral("Lipid"));
    press(d);
    EXPECT_TRUE(waitIdle(d));
    EXPECT_TRUE(d->name()->error().isEmpty());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(count(QStringLiteral("control_materials")), 0);
    EXPECT_EQ(count(QStringLiteral("analytes")), 0);

    // A CV piece that is not a number the program carries holds everything back too, naming its line.
    const struct {
        const char *lines;
        QString message;
    } cvCases[] = {
        {"Glu,2\nNa, abc", rightToLeft(QStringLiteral("CV مجاز در خط 2: ") + Numbers::notANumberMessage(QStringLiteral("abc")))},
        {"Glu,2\nNa، 2.5x ", rightToLeft(QStringLiteral("CV مجاز در خط 2: ") + Numbers::notANumberMessage(QStringLiteral("2.5x")))},
        {"Glu,1e300\nNa, abc", rightToLeft(QStringLiteral("CV مجاز در خط 1: ") + Numbers::outOfRangeMessage(QStringLiteral("1e300")))},
        {"\nNa,1e-400", rightToLeft(QStringLiteral("CV مجاز در خط 2: ") + Numbers::outOfRangeMessage(QStringLiteral("1e-400")))},
    };
    for (const auto &c : cvCases) {
        SCOPED_TRACE(c.lines);
        d->analytes()->setPlainText(QString::fromUtf8(c.lines));
        press(d);
        EXPECT_TRUE(waitIdle(d));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->analytesError()->text(), c.message);
        EXPECT_EQ(count(QStringLiteral("control_materials")), 0);
        EXPECT_EQ(count(QStringLiteral("analytes")), 0);
    }

    // Cancel answers false; Escape, tested below, gives nullopt instead.
    d->cancelButton()->click();
    EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(false));
    EXPECT_EQ(count(QStringLiteral("control_materials")), 0);
}

TEST_F(MaterialDialogTest, SecondPressWhileSavingDoesNothing)
{
    QCoro::Task<std::optional<bool>> shown = showMaterialDialog(&screen, repo);
    auto *d = dialog<MaterialDialog>();
    ASSERT_TRUE(d);
    type(d->name(), QStringLiteral("Lipid"));
    d->analytes()->setPlainText(QStringLiteral("Glu\nBUN"));
    press(d);
    // saving() is already true right after the click, before the event loop runs, so the write
    // runs asynchronously and the button is disabled for its length.
    ASSERT_TRUE(d->saving());
    EXPECT_FALSE(d->actionButton()->isEnabled());
    // Enter in a field is the other way to press "ذخیره".
    QTest::keyClick(d->name()->field(), Qt::Key_Return);
    // Neither cancelling nor dismissing interrupts a write that has begun: its result is told.
    QTest::keyClick(d, Qt::Key_Escape);
    // Escape and close() during a write are both ignored: the dialog stays visible until the
    // write's result ends the task.
    d->close();
    EXPECT_TRUE(d->isVisible());
    // One material and two analytes show that the Enter press made during the write added nothing.
    EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(true));
    EXPECT_EQ(count(QStringLiteral("control_materials")), 1);
    EXPECT_EQ(count(QStringLiteral("analytes")), 2);
}

// The material and its lines are stored together or not at all: a line refused half-way (here by
// a trigger another program put on the file) leaves no material behind the dialog's "not saved",
// and the next try stores every line once.
TEST_F(MaterialDialogTest, AFailedSaveStoresNothingAndTryingAgainStoresItAllOnce)
{
    {
        // The trigger is created through a second connection and not as TEMP, so it lives in the
        // database file and also fires on the repository's connection. The block closes that
        // connection before the dialog runs.
        sqlite::Connection other(db.path());
        other.execBatch(QStringLiteral("CREATE TRIGGER refuse_bun BEFORE INSERT ON analytes WHEN NEW.name = 'BUN' "
                                       "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    }
    QCoro::Task<std::optional<bool>> shown = showMaterialDialog(&screen, repo);
    auto *d = dialog<MaterialDialog>();
    ASSERT_TRUE(d);
    type(d->name(), QStringLiteral("Lipid"));
    // Glu is inserted before BUN fails, so zero analytes afterwards shows that Glu and the
    // material were both rolled back.
    d->analytes()->setPlainText(QStringLiteral("Glu,2\nBUN,3\nALT"));
    press(d);
    ASSERT_TRUE(waitIdle(d));
    EXPECT_TRUE(d->isVisible());
    // After a failed write the dialog stays open and the button is enabled again, so the same
    // dialog can try again.
    EXPECT_TRUE(d->actionButton()->isEnabled());
    EXPECT_EQ(count(QStringLiteral("control_materials")), 0);
    EXPECT_EQ(count(QStringLiteral("analytes")), 0);

    exec(QStringLiteral("DROP TRIGGER refuse_bun"));
    // The stored "Acme" shows the second try reads the fields again instead of reusing the first
    // try's values.
    type(d->company(), QStringLiteral("Acme")); // changed between the two attempts
    press(d);
    EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(true));
    const sqlite::Rows m = rows(QStringLiteral("SELECT * FROM control_materials"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].value("company"), QStringLiteral("Acme"));
    const sqlite::Rows a = rows(QStringLiteral("SELECT name, material_id FROM analytes ORDER BY id"));
    // Exactly three rows, all under the single material, so nothing is left over from the failed
    // first try.
    ASSERT_EQ(a.size(), 3u);
    const char *names[] = {"Glu", "BUN", "ALT"};
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].value("name"), QString::fromLatin1(names[i]));
        EXPECT_EQ(a[i].value("material_id"), m[0].value("id"));
    }
}

TEST_F(MaterialDialogTest, EscapeDismissesWithoutAnAnswer)
{
    QCoro::Task<std::optional<bool>> shown = showMaterialDialog(&screen, repo);
    auto *d = dialog<MaterialDialog>();
    ASSERT_TRUE(d);
    type(d->name(), QStringLiteral("Lipid"));
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_EQ(runSync(std::move(shown)), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("control_materials")), 0);
}

// The widget passed as parent is deleted before the event loop runs; the task still finishes, with
// nullopt.
TEST_F(MaterialDialogTest, ScreenGoingAwayEndsTheWaitWithoutAnAnswer)
{
    auto *caller = new QWidget(&screen);
    QCoro::Task<std::optional<bool>> shown = showMaterialDialog(caller, repo);
    delete caller;
    EXPECT_EQ(runSync(std::move(shown)), std::nullopt);
}

TEST(AnalyteLinesParse, NamesCvsAndLinesWithoutAName)
{
    const AnalyteLines parsed = parseAnalyteLines(QStringLiteral("Glu,2.5\r\n\nBUN،3\n ALT \nNa, abc\n\n،4"));
    ASSERT_EQ(parsed.lines.size(), 5u);
    EXPECT_EQ(parsed.lines[0], (AnalyteLine{QStringLiteral("Glu"), 2.5}));
    EXPECT_EQ(parsed.lines[1], (AnalyteLine{QStringLiteral("BUN"), 3.0}));
    EXPECT_EQ(parsed.lines[2], (AnalyteLine{QStringLiteral("ALT"), std::nullopt}));
    EXPECT_EQ(parsed.lines[3], (AnalyteLine{QStringLiteral("Na"), std::nullopt}));
    EXPECT_EQ(parsed.emptyNameLine, 7);
    EXPECT_EQ(parsed.refusedCvLine, 5);
    EXPECT_EQ(parsed.refusedCv, NumberStatus::NotANumber);
    const AnalyteLines far = parseAnalyteLines(QStringLiteral("Glu,2\nNa,\nK,-1e300\nCl,abc"));
    EXPECT_EQ(far.refusedCvLine, 3);
    EXPECT_EQ(far.refusedCv, NumberStatus::OutOfRange);
    EXPECT_EQ(far.lines[1], (AnalyteLine{QStringLiteral("Na"), std::nullopt}));  // an empty CV piece is no CV
    // Input of only blank lines gives no entries and no empty-name line.
    EXPECT_FALSE(parseAnalyteLines(QStringLiteral("\n \n")).emptyNameLine.has_value());
    EXPECT_TRUE(parseAnalyteLines(QStringLiteral("\n \n")).lines.empty());
}

// ---- edit material -----------------------------------------------------------------------

using EditMaterialDialogTest = DialogFixture;

// A level outside the three fixed choices is added as a fourth item and selected. Saving with it
// keeps it, and keeps the company, while only the trimmed name changes.
TEST_F(EditMaterialDialogTest, AnOwnLevelIsAFourthChoiceAndIsKept)
{
    const qint64 id = addMaterial(QStringLiteral("Lipid"), QStringLiteral("Level 2"));
    const ControlMaterial material = runSync(repo.materials()).front();
    QCoro::Task<std::optional<bool>> shown = showEditMaterialDialog(&screen, repo, material);
    auto *d = dialog<EditMaterialDialog>();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->level()->count(), 4);
    EXPECT_EQ(d->level()->itemText(3), QStringLiteral("Level 2"));
    EXPECT_EQ(d->level()->currentText(), QStringLiteral("Level 2"));
    EXPECT_EQ(d->name()->text(), QStringLiteral("Lipid"));
    EXPECT_EQ(d->company()->text(), QStringLiteral("Acme"));
    type(d->name(), QStringLiteral(" Lipid II "));
    press(d);
    EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(true));
    const sqlite::Rows m = rows(QStringLiteral("SELECT * FROM control_materials WHERE id = ") + QString::number(id));
    EXPECT_EQ(m[0].value("name"), QStringLiteral("Lipid II"));
    EXPECT_EQ(m[0].value("level"), QStringLiteral("Level 2"));
    EXPECT_EQ(m[0].value("company"), QStringLiteral("Acme"));
}

// With a NULL level the combo keeps its three choices and shows Normal. A refused blank name
// followed by cancel leaves the row as it was, level still NULL.
TEST_F(EditMaterialDialogTest, NoLevelOpensWithNormalAndABlankNameIsRefused)
{
    addMaterial(QStringLiteral("Lipid"), std::nullopt);
    const ControlMaterial material = runSync(repo.materials()).front();
    QCoro::Task<std::optional<bool>> shown = showEditMaterialDialog(&screen, repo, material);
    auto *d = dialog<EditMaterialDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->level()->count(), 3);
    EXPECT_EQ(d->level()->currentText(), QStringLiteral("Normal"));
    type(d->name(), QStringLiteral(" "));
    press(d);
    EXPECT_TRUE(waitIdle(d));
    EXPECT_EQ(d->name()->error(), QStringLiteral("نام را وارد کنید"));
    d->cancelButton()->click();
    EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(false));
    const sqlite::Rows m = rows(QStringLiteral("SELECT name, level FROM control_materials"));
    EXPECT_EQ(m[0].value("name"), QStringLiteral("Lipid"));
    EXPECT_FALSE(m[0].value("level").isValid());
}

// ---- new analyte -------------------------------------------------------------------------

using AnalyteDialogTest = DialogFixture;

TEST_F(AnalyteDialogTest, CvFieldFollowsTheNumberRule)
{
    const qint64 material = addMaterial(QStringLiteral("Lipid"), QStringLiteral("Normal"));
    const struct {
        const char *cv;
        QVariant stored;
    } cases[] = {{"2.5", 2.5}, {" 1e2 ", 100.0}, {"", QVariant()}, {"  ", QVariant()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cv);
        // The table is emptied each round, so the single-row check reads only this round's
        // analyte.
        exec(QStringLiteral("DELETE FROM analytes"));
        QCoro::Task<std::optional<bool>> shown = showAnalyteDialog(&screen, repo, material);
        auto *d = dialog<AnalyteDialog>();
        ASSERT_TRUE(d);
        type(d->name(), QStringLiteral(" Glu "));
        type(d->acceptableCv(), QString::fromUtf8(c.cv));
        press(d);
        EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(true));
        const sqlite::Rows a = rows(QStringLiteral("SELECT * FROM analytes"));
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].value("name"), QStringLiteral("Glu"));
        EXPECT_EQ(a[0].value("acceptable_cv"), c.stored);
        // The dialog has no unit or tea input, so both columns stay NULL.
        EXPECT_FALSE(a[0].value("unit").isValid());
        EXPECT_FALSE(a[0].value("tea").isValid());
        EXPECT_EQ(a[0].value("material_id").toLongLong(), material);
        // This lets the closed dialog's deferred deletion run, so dialog<AnalyteDialog>() in the
        // next round cannot find the old one.
        QCoreApplication::processEvents(); // the closed dialog is deleted
    }
}

TEST_F(AnalyteDialogTest, ACvThatIsNoCarriedNumberIsRefusedNotDropped)
{
    const qint64 material = addMaterial(QStringLiteral("Lipid"), QStringLiteral("Normal"));
    QCoro::Task<std::optional<bool>> shown = showAnalyteDialog(&screen, repo, material);
    auto *d = dialog<AnalyteDialog>();
    ASSERT_TRUE(d);
    type(d->name(), QStringLiteral("Glu"));
    const QString notANumber = QStringLiteral("عدد معتبر وارد کنید");
    const struct {
        const char *cv;
        QString message;
    } cases[] = {{"abc", notANumber},       {"۲", notANumber},
                 {"NaN", notANumber},       {"2,5", notANumber},
                 {"Infinity", notANumber},  {"1e300", Numbers::outOfRangeMessage(QStringLiteral("1e300"))},
                 {"1e-400", Numbers::outOfRangeMessage(QStringLiteral("1e-400"))}};
    // Each bad CV keeps the dialog open with a message under the CV field and stores nothing.
    // Persian digits, NaN, a decimal comma and Infinity get the general message. 1e300 overflows
    // and 1e-400 underflows a double, so both get the out-of-range message quoting the text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cv);
        type(d->acceptableCv(), QString::fromUtf8(c.cv));
        press(d);
        EXPECT_TRUE(waitIdle(d));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->acceptableCv()->error(), c.message);
        EXPECT_EQ(count(QStringLiteral("analytes")), 0);
    }
    // The same dialog, after seven refused presses, still saves once a valid CV is typed.
    type(d->acceptableCv(), QStringLiteral("3"));
    press(d);
    EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(true));
    EXPECT_EQ(rows(QStringLiteral("SELECT acceptable_cv FROM analytes")).front().value("acceptable_cv"), QVariant(3.0));
}

TEST_F(AnalyteDialogTest, BlankNameIsRefusedAndCancelStoresNothing)
{
    const qint64 material = addMaterial(QStringLiteral("Lipid"), QStringLiteral("Normal"));
    QCoro::Task<std::optional<bool>> shown = showAnalyteDialog(&screen, repo, material);
    auto *d = dialog<AnalyteDialog>();
    ASSERT_TRUE(d);
    type(d->acceptableCv(), QStringLiteral("3"));
    press(d);
    EXPECT_TRUE(waitIdle(d));
    EXPECT_EQ(d->name()->error(), QStringLiteral("نام را وارد کنید"));
    EXPECT_EQ(count(QStringLiteral("analytes")), 0);
    type(d->name(), QStringLiteral("Glu"));
    // Cancel after a valid name has been typed still stores nothing and answers false.
    d->cancelButton()->click();
    EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(false));
    EXPECT_EQ(count(QStringLiteral("analytes")), 0);
}

// ---- manual profile ----------------------------------------------------------------------

class ProfileDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The analyte has no CV, and the lot starts at 0 and is read back by id; the records are
        // passed to the service in show().
        const qint64 material = addMaterial(QStringLiteral("Lipid"), QStringLiteral("Normal"));
        analyte = runSync(repo.createAnalyte(material, QStringLiteral("Glu"), std::nullopt));
        lot = runSync(repo.createLot(material, QStringLiteral("L1"), 0));
        lotRecord = *runSync(repo.lotById(lot));
        analyteRecord = runSync(repo.analytes(material)).front();
    }
    // The store the analyte panel hands the dialog: the profile with its evaluation.
    QCoro::Task<std::optional<bool>> show()
    {
        // The dialog hands the typed ManualProfile to this callback, which stores it through the
        // service with its evaluation. stored() waits for that and drops the AnalyteQc result.
        return showManualProfileDialog(&screen, [this](ManualProfile p) {
            return stored(service.setManualProfileAndEvaluate(lotRecord, analyteRecord, p.mean, p.sd, p.cv, p.target));
        });
    }
    static QCoro::Task<> stored(QCoro::Task<AnalyteQc> storing) { co_await std::move(storing); }
    qint64 analyte = 0;
    qint64 lot = 0;
    ControlLot lotRecord;
    Analyte analyteRecord;
    BiochemService service{repo};
};

TEST_F(ProfileDialogTest, StoresAManualProfileThatReplacesTheEarlierOne)
{
    // A computed profile, not manual and with n 20, exists first; each case must replace it, so
    // one row remains with is_manual 1 and n 0.
    runSync(repo.upsertProfile(lot, analyte, 190.0, 5.0, 2.6, 191.0, false, 20));
    const struct {
        const char *mean, *sd, *target;
        double cv, storedTarget;
    } cases[] = {
        {"200", "4", "", 2.0, 200.0},
        {"0", "1", "", 0.0, 0.0},
        {" 50 ", "1e0", "52", 2.0, 52.0},
    };
    // The CV is derived as sd / mean × 100: 4 / 200 gives 2.0, and 1 / 50 gives 2.0. A mean of 0
    // stores a CV of 0. An empty target takes the mean (200 and 0); a typed 52 is kept.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mean);
        QCoro::Task<std::optional<bool>> shown = show();
        auto *d = dialog<ManualProfileDialog>();
        ASSERT_TRUE(d);
        // The fields open empty even though a profile is already stored.
        EXPECT_TRUE(d->mean()->text().isEmpty()); // always opens empty
        type(d->mean(), QString::fromLatin1(c.mean));
        type(d->sd(), QString::fromLatin1(c.sd));
        type(d->target(), QString::fromLatin1(c.target));
        press(d);
        EXPECT_EQ(runSync(std::move(shown)), std::optional<bool>(true));
        const sqlite::Rows p = rows(QStringLiteral("SELECT * FROM lot_profiles"));
        ASSERT_EQ(p.size(), 1u);
        EXPECT_DOUBLE_EQ(p[0].value("mean").toDouble(), Numbers::parse(QString::fromLatin1(c.mean)).value());
        EXPECT_DOUBLE_EQ(p[0].value("cv").toDouble(), c.cv);
        EXPECT_DOUBLE_EQ(p[0].value("target").toDouble(), c.storedTarget);
        EXPECT_EQ(p[0].value("is_manual").toLongLong(), 1);
        EXPECT_EQ(p[0].value("n").toLongLong(), 0);
        QCoreApplication::processEvents();
    }
    // The lot's state is not changed by a manual profile.
    EXPECT_EQ(rows(QStringLiteral("SELECT status FROM control_lots")).front().value("status"),
              QStringLiteral("building"));
}

TEST_F(ProfileDialogTest, InvalidNumbersShowTheirMessagesAndStoreNothing)
{
    QCoro::Task<std::optional<bool>> shown = show();
    auto *d = dialog<ManualProfileDialog>();
    ASSERT_TRUE(d);
    const QString meanMessage = QStringLiteral("عدد معتبر وارد کنید");
    const QString sdMessage = rightToLeft(QStringLiteral("SD باید بزرگ‌تر از صفر باشد"));
    const auto far = [](const char *typed) { return Numbers::outOfRangeMessage(QString::fromUtf8(typed)); };
    const struct {
        const char *mean, *sd, *target;
        QString meanError, sdError, targetError;
    } cases[] = {
        {"", "", "", meanMessage, sdMessage, {}},
        {"100", "0", "", {}, sdMessage, {}},
        {"100", "-1", "", {}, sdMessage, {}},
        {"NaN", "2", "", meanMessage, {}, {}},
        {"۱۰۰", "2", "", meanMessage, {}, {}},
        {"100", "Infinity", "", {}, sdMessage, {}},
        {"1,5", "2", "", meanMessage, {}, {}},
        {"1e300", "2", "", far("1e300"), {}, {}},
        {"100", "1e-400", "", {}, far("1e-400"), {}},
        {"100", "2", "x5", {}, {}, meanMessage},  // a typed target is never replaced by the mean
        {"100", "2", "-1e300", {}, {}, far("-1e300")},
    };
    for (const auto &c : cases) {
        // Every round types all three fields, so an error from an earlier round must clear. Each
        // message belongs to its own field: empty mean and sd both fail in one press, zero,
        // negative and infinite SD share the SD message, and an unreadable target is reported on
        // the target field.
        SCOPED_TRACE(testing::Message() << c.mean << " / " << c.sd << " / " << c.target);
        type(d->mean(), QString::fromUtf8(c.mean));
        type(d->sd(), QString::fromUtf8(c.sd));
        type(d->target(), QString::fromUtf8(c.target));
        press(d);
        EXPECT_TRUE(waitIdle(d));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->mean()->error(), c.meanError);
        EXPECT_EQ(d->sd()->error(), c.sdError);
        EXPECT_EQ(d->target()->error(), c.targetError);
    }
    // Eleven refused presses leave no profile; Escape then answers nullopt and still nothing is
    // stored.
    EXPECT_EQ(count(QStringLiteral("lot_profiles")), 0);
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_EQ(runSync(std::move(shown)), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("lot_profiles")), 0);
}

} // namespace
} // namespace qc
