/*
 * Tests the lab-name dialog that showLabNameDialog opens. Its task runs inside Started, so the
 * test can find the dialog with waitForDialog and drive it with clicks and key presses while the
 * task waits for an answer. Each result is checked in three places: the task's value, the
 * "lab_name" setting read back through storedName, and labNameNotifier, the shared holder that
 * other screens read.
 */
#include "core/widgets/field_block.h"
#include "features/settings/lab_name.h"
#include "features/settings/lab_name_dialog.h"
#include "support/form_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qc;
using namespace qc::test;

namespace {

QString storedName(UiFixture &f)
{
    // A missing row reads as "<missing>", so it can't be confused with a stored empty string.
    return runSync(f.db().getSetting(QStringLiteral("lab_name"))).value_or(QStringLiteral("<missing>"));
}

} // namespace

TEST(LabNameDialog, RefusesAnEmptyNameThenSavesTheTrimmedOne)
{
    UiFixture f;
    QWidget caller;
    caller.show();
    // The task only finishes once the user answers, so it is wrapped in Started and the test keeps
    // pumping events while it runs.
    Started<std::optional<QString>> asking(showLabNameDialog(&caller));

    LabNameDialog *dialog = waitForDialog<LabNameDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("نام آزمایشگاه در گزارش‌ها"));
    // The seeded default word counts as no name: the field starts empty.
    EXPECT_EQ(dialog->field()->text(), QString());

    // Text made only of blanks counts as empty, so the dialog stays open and shows the error on
    // its field block instead of finishing.
    dialog->field()->setText(QStringLiteral("   "));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->block()->error(), QStringLiteral("نام آزمایشگاه را وارد کنید"));

    dialog->field()->setText(QStringLiteral("  آزمایشگاه نور  "));
    // Return in the field saves just as the button does. The blanks around the name are trimmed
    // before it reaches the task result, the database and the notifier.
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(asking.waitDone());
    EXPECT_EQ(asking.value(), QStringLiteral("آزمایشگاه نور"));
    EXPECT_EQ(storedName(f), QStringLiteral("آزمایشگاه نور"));
    EXPECT_EQ(labNameNotifier().value(), QStringLiteral("آزمایشگاه نور"));
}

TEST(LabNameDialog, CancelStoresNothingAndTheFieldShowsTheCurrentName)
{
    UiFixture f;
    // A name is stored first, so the field must open filled with it.
    runSync(saveLabName(f.db(), QStringLiteral("آزمایشگاه مهر")));
    QWidget caller;
    caller.show();
    Started<std::optional<QString>> asking(showLabNameDialog(&caller));
    LabNameDialog *dialog = waitForDialog<LabNameDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("آزمایشگاه مهر"));
    dialog->field()->setText(QStringLiteral("Other"));
    // Cancel gives nullopt and stores nothing, even though the field was edited.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(asking.waitDone());
    EXPECT_EQ(asking.value(), std::nullopt);
    EXPECT_EQ(storedName(f), QStringLiteral("آزمایشگاه مهر"));
}

TEST(LabNameDialog, TheCallerGoingAwayEndsTheDialogWithoutSaving)
{
    UiFixture f;
    // The caller is on the heap so the test can delete it while the dialog is still open.
    auto *caller = new QWidget;
    caller->show();
    Started<std::optional<QString>> asking(showLabNameDialog(caller));
    LabNameDialog *dialog = waitForDialog<LabNameDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("Never saved"));
    delete caller;
    ASSERT_TRUE(asking.waitDone());
    EXPECT_EQ(asking.value(), std::nullopt);
    // The row still holds the seeded default word, which proves nothing was saved.
    EXPECT_EQ(storedName(f), QStringLiteral("آزمایشگاه"));
}
