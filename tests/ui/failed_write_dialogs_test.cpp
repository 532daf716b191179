// A dialog whose write fails stays open with what was typed, its save button usable again, the
// file as it was and the failure in red; the same press, once the file takes writes again,
// stores and closes. A write that waits for another program keeps the dialog as it was pressed.
#include "core/theme/app_theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/field_block.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/biochemistry/biochem_page.h"
#include "features/biochemistry/panel/analyte_detail_panel.h"
#include "features/biochemistry/panel/entry_list_view.h"
#include "features/settings/lab_name.h"
#include "features/settings/lab_name_dialog.h"
#include "features/users/user_dialogs.h"
#include "features/users/users_page.h"
#include "support/biochem_fixture.h"
#include "support/failing_file.h"
#include "support/form_fixture.h"
#include "support/other_connection.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace qc;
using namespace qc::test;

namespace {

struct DialogCase;

class FailedWriteDialogs : public ::testing::Test {
public:
    void SetUp() override
    {
        f.signInAdmin();
        materialId = f.makeMaterial("Control N");
        lot = f.makeLot(materialId, "L-100");
        analyte = f.makeAnalyte(materialId, "Glu", 5.0);
        op = runSync(f.registry.get<UserRepository>().create(QStringLiteral("کاربر op"), QStringLiteral("pass1"),
                                                             QStringLiteral("operator"), QStringLiteral("op")));
        runSync(saveLabName(f.db(), QStringLiteral("آزمایشگاه مهر")));
        // A 1:2s warning, so its row offers the corrective action as well as the edit.
        f.manualProfile(lot, analyte);
        runSync(f.repo.addEntry(lot.id, analyte.id, 104.5, false, "x"));

        biochem = std::make_unique<BiochemPage>();
        ASSERT_TRUE(openMaterialOn(*biochem, materialId));

        users = std::make_unique<UsersPage>();
        users->resize(900, 700);
        users->show();
        ASSERT_TRUE(waitUntil([&] { return !users->isLoading(); }));

        settings = std::make_unique<QWidget>();
        settings->resize(900, 700);
        settings->show();
    }

    void press(QWidget *screen, const QString &name) const
    {
        auto *b = screen->findChild<QAbstractButton *>(name);
        ASSERT_TRUE(b) << name.toStdString();
        b->click();
    }
    QString storedLot() const
    {
        const ControlLot l = *runSync(f.repo.lotById(lot.id));
        return l.lotNumber;
    }
    QString storedAnalyte() const
    {
        const Analyte a = runSync(f.repo.analytes(materialId)).front();
        return a.name + QStringLiteral(" ") + (a.acceptableCv ? QString::number(*a.acceptableCv) : QStringLiteral("-"));
    }
    Entry storedEntry() const { return runSync(f.repo.entries(lot.id, analyte.id)).front(); }
    // The dialog that a button of the newest result's row opens.
    FormDialog *openFromRow(EntryRowDelegate::Button button, const char *dialogName)
    {
        EntryListView *list = biochem->detail()->entryList();
        const QRect r = list->buttonRect(0, button);
        EXPECT_FALSE(r.isNull());
        if (r.isNull())
            return nullptr;
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, r.center());
        return openDialog<FormDialog>(biochem.get(), QString::fromLatin1(dialogName));
    }
    QString storedLabName() const
    {
        return runSync(f.db().getSetting(QStringLiteral("lab_name"))).value_or(QStringLiteral("<none>"));
    }
    QString passwordThatSignsIn() const
    {
        auto &accounts = f.registry.get<UserRepository>();
        for (const char *pw : {"pass1", "n3w1"})
            if (runSync(accounts.authenticate("op", pw)))
                return QString::fromLatin1(pw);
        return QStringLiteral("<none>");
    }

    // Types the case's texts into its dialog's fields and lets the screens settle; the fields,
    // or none when the dialog lacks one.
    std::vector<QWidget *> typeInto(FormDialog *d, const DialogCase &c);

    mutable BiochemFixture f;
    qint64 materialId = 0;
    ControlLot lot;
    Analyte analyte;
    qint64 op = 0;
    std::unique_ptr<BiochemPage> biochem;
    std::unique_ptr<UsersPage> users;
    std::unique_ptr<QWidget> settings;
    std::unique_ptr<Started<std::optional<QString>>> askingLabName;
};

struct DialogCase {
    const char *what;
    // Opens the dialog; the screen under it is where the failure shows.
    std::function<FormDialog *(FailedWriteDialogs &)> open;
    std::function<QWidget *(FailedWriteDialogs &)> screen;
    // The fields typed into (line or text fields), and what goes into each.
    std::function<std::vector<QWidget *>(FormDialog *)> fields;
    QStringList typed;
    // What the file holds of the dialog's subject, before and after the write is let through.
    std::function<QString(FailedWriteDialogs &)> stored;
    QString before, after;
    QString notDone;
};

QWidget *block(FormDialog *d, const char *name)
{
    auto *b = d->findChild<FieldBlock *>(QString::fromLatin1(name));
    return b ? b->field() : nullptr;
}

void setTextOf(QWidget *field, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->setText(text);
    else if (auto *area = qobject_cast<QTextEdit *>(field))
        area->setPlainText(text);
}

QString textOf(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *area = qobject_cast<QTextEdit *>(field))
        return area->toPlainText();
    return {};
}

// Lets a screen finish what the last case started (the panel's reading again after a stored change
// may itself write) before writes are refused, so that its failure is not the one the case sees.
void settle(TempDatabase &db)
{
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(30);
        db.sync([](sqlite::Connection &) {});
    }
}

std::vector<QWidget *> FailedWriteDialogs::typeInto(FormDialog *d, const DialogCase &c)
{
    const std::vector<QWidget *> fields = c.fields(d);
    if (fields.size() != size_t(c.typed.size()) || std::find(fields.begin(), fields.end(), nullptr) != fields.end()) {
        ADD_FAILURE() << "the dialog lacks a field";
        return {};
    }
    for (size_t i = 0; i < fields.size(); ++i)
        setTextOf(fields[i], c.typed[int(i)]);
    settle(f.database);
    return fields;
}

// Every dialog that writes while it stays open, each with what is typed into it and what the
// file holds of it before and after the write.
const std::vector<DialogCase> &dialogCases()
{
    static const std::vector<DialogCase> cases = {
        {"edit lot",
         [](FailedWriteDialogs &t) {
             t.press(t.biochem.get(), QStringLiteral("editLotButton"));
             return openDialog<FormDialog>(t.biochem.get(), QStringLiteral("editLotDialog"));
         },
         [](FailedWriteDialogs &t) -> QWidget * { return t.biochem.get(); },
         [](FormDialog *d) { return std::vector<QWidget *>{block(d, "lotNumberField")}; },
         {QStringLiteral("L-200")}, [](FailedWriteDialogs &t) { return t.storedLot(); }, QStringLiteral("L-100"),
         QStringLiteral("L-200"), QStringLiteral("تغییرات لات «L-100» ذخیره نشد")},
        {"edit analyte",
         [](FailedWriteDialogs &t) {
             t.press(t.biochem.get(), QStringLiteral("editAnalyteButton"));
             return openDialog<FormDialog>(t.biochem.get(), QStringLiteral("editAnalyteDialog"));
         },
         [](FailedWriteDialogs &t) -> QWidget * { return t.biochem.get(); },
         [](FormDialog *d) { return std::vector<QWidget *>{block(d, "nameField"), block(d, "cvField")}; },
         {QStringLiteral("Glucose"), QStringLiteral("7.5")}, [](FailedWriteDialogs &t) { return t.storedAnalyte(); },
         QStringLiteral("Glu 5"), QStringLiteral("Glucose 7.5"), QStringLiteral("تغییرات تست «Glu» ذخیره نشد")},
        {"laboratory name",
         [](FailedWriteDialogs &t) -> FormDialog * {
             t.askingLabName = std::make_unique<Started<std::optional<QString>>>(showLabNameDialog(t.settings.get()));
             return waitForDialog<LabNameDialog>();
         },
         [](FailedWriteDialogs &t) { return t.settings.get(); },
         [](FormDialog *d) { return std::vector<QWidget *>{static_cast<LabNameDialog *>(d)->field()}; },
         {QStringLiteral("آزمایشگاه پارس")}, [](FailedWriteDialogs &t) { return t.storedLabName(); },
         QStringLiteral("آزمایشگاه مهر"), QStringLiteral("آزمایشگاه پارس"), labNameNotSavedText()},
        {"new password",
         [](FailedWriteDialogs &t) -> FormDialog * {
             QWidget *row = t.users->rowFor(t.op);
             EXPECT_TRUE(row);
             if (!row)
                 return nullptr;
             t.press(row, QStringLiteral("passwordButton"));
             return waitForDialog<NewPasswordDialog>();
         },
         [](FailedWriteDialogs &t) -> QWidget * { return t.users.get(); },
         [](FormDialog *d) {
             auto *p = static_cast<NewPasswordDialog *>(d);
             return std::vector<QWidget *>{p->first()->field(), p->repeat()->field()};
         },
         {QStringLiteral("n3w1"), QStringLiteral("n3w1")}, [](FailedWriteDialogs &t) { return t.passwordThatSignsIn(); },
         QStringLiteral("pass1"), QStringLiteral("n3w1"), QStringLiteral("رمز عبور «op» تغییر نکرد")},
        // Before the edit below, which makes the result clean and takes its action button away.
        {"corrective action of a result",
         [](FailedWriteDialogs &t) { return t.openFromRow(EntryRowDelegate::Button::action, "correctiveActionDialog"); },
         [](FailedWriteDialogs &t) -> QWidget * { return t.biochem.get(); },
         [](FormDialog *d) { return std::vector<QWidget *>{d->findChild<QTextEdit *>(QStringLiteral("actionText"))}; },
         {QStringLiteral("تکرار کنترل با نمونه تازه")},
         [](FailedWriteDialogs &t) { return t.storedEntry().correctiveAction.value_or(QStringLiteral("<none>")); },
         QStringLiteral("<none>"), QStringLiteral("تکرار کنترل با نمونه تازه"), QStringLiteral("اقدام اصلاحی ثبت نشد")},
        // The edit is stored with its evaluation in one go; the dialog waits for both.
        {"edit a result's value",
         [](FailedWriteDialogs &t) { return t.openFromRow(EntryRowDelegate::Button::edit, "editValueDialog"); },
         [](FailedWriteDialogs &t) -> QWidget * { return t.biochem.get(); },
         [](FormDialog *d) { return std::vector<QWidget *>{block(d, "valueField")}; }, {QStringLiteral("101")},
         [](FailedWriteDialogs &t) {
             const Entry e = t.storedEntry();
             return QString::number(e.value) + QStringLiteral(" ") + e.verdict.value_or(QStringLiteral("-"));
         },
         QStringLiteral("104.5 warning"), QStringLiteral("101 accept"),
         QStringLiteral("مقدار داده\u200cی «104.5» تغییر نکرد")},
    };
    return cases;
}

} // namespace

TEST_F(FailedWriteDialogs, AFailedWriteKeepsTheDialogOpenWithWhatWasTyped)
{
    for (const DialogCase &c : dialogCases()) {
        SCOPED_TRACE(c.what);
        QWidget *screen = c.screen(*this);
        SnackBar::show(screen, QStringLiteral("-"));
        QPointer<FormDialog> d = c.open(*this);
        ASSERT_TRUE(d);
        const std::vector<QWidget *> fields = typeInto(d, c);
        ASSERT_FALSE(fields.empty());
        refuseWrites(f.database);
        QTest::mouseClick(d->actionButton(), Qt::LeftButton);
        EXPECT_EQ(failureShown(screen), c.notDone + QStringLiteral(": ") + kReadOnlyReason);
        ASSERT_TRUE(waitUntil([&] { return !d->saving(); }));
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->actionButton()->isEnabled());
        EXPECT_TRUE(d->cancelButton()->isEnabled());
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(textOf(fields[i]), c.typed[int(i)]);
        refuseWrites(f.database, false);
        EXPECT_EQ(c.stored(*this), c.before);

        // The same press, once the file takes writes again, stores what was typed and closes.
        QTest::mouseClick(d->actionButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return c.stored(*this) == c.after; })) << c.stored(*this).toStdString();
        EXPECT_TRUE(waitUntil([&] { return !d || !d->isVisible(); }));
    }
}

// Another program holds the file for a moment, so the write waits: what the dialog shows
// meanwhile cannot change, every key that would change it says that the store still runs, and
// what is stored is what the dialog showed at the press.
TEST_F(FailedWriteDialogs, WhileTheWriteWaitsTheDialogKeepsWhatItStores)
{
    for (const DialogCase &c : dialogCases()) {
        SCOPED_TRACE(c.what);
        QPointer<FormDialog> d = c.open(*this);
        ASSERT_TRUE(d);
        const std::vector<QWidget *> fields = typeInto(d, c);
        ASSERT_FALSE(fields.empty());
        OtherConnection other(f.database.path());
        other.holdWrite(QStringLiteral("other_write"), 1500);
        QTest::mouseClick(d->actionButton(), Qt::LeftButton);
        ASSERT_TRUE(d->saving());
        for (size_t i = 0; i < fields.size(); ++i) {
            fields[i]->setFocus();
            QTest::keyClicks(fields[i], "9");
            EXPECT_EQ(textOf(fields[i]), c.typed[int(i)]);
            SnackBar *told = SnackBar::current(d);
            ASSERT_TRUE(told);
            EXPECT_EQ(told->message(), storeBusyText());
            told->hide();
        }
        // Enter in a line starts no second write, and closing does not leave the write behind;
        // each says so.
        if (qobject_cast<QLineEdit *>(fields.front())) {
            QTest::keyClick(fields.front(), Qt::Key_Return);
            ASSERT_TRUE(SnackBar::current(d));
            EXPECT_EQ(SnackBar::current(d)->message(), storeBusyText());
            SnackBar::current(d)->hide();
        }
        d->closeButton()->click();
        EXPECT_TRUE(d->isVisible());
        ASSERT_TRUE(SnackBar::current(d));
        EXPECT_EQ(SnackBar::current(d)->message(), storeBusyText());
        EXPECT_TRUE(waitUntil([&] { return c.stored(*this) == c.after; })) << c.stored(*this).toStdString();
        EXPECT_TRUE(waitUntil([&] { return !d || !d->isVisible(); }));
        other.release();
    }
}
