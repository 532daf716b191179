#include "app/app_shell.h"
#include "app/qc_app.h"
#include "core/widgets/text_field.h"
#include "features/auth/session_controller.h"
#include "features/validation/repeatability_tab.h"
#include "features/validation/tool_pieces.h"
#include "features/validation/validation_page.h"
#include "support/ui_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace qc;
using namespace qc::test;

TEST(ValidationPage, SevenToolsAndAToolChosenAgainStartsAfresh)
{
    UiFixture f;
    ValidationPage page;
    page.resize(1300, 900);
    page.show();
    ASSERT_EQ(page.tabBar()->count(), 7);
    const QStringList expected{"Repeatability", "Linearity",  "Cellcounter Linearity", "Bias & TE & Sigma",
                               "Regression",    "ELISA Check", "T-Test"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(page.tabBar()->tabText(i), expected[i]);

    auto *tab = qobject_cast<RepeatabilityTab *>(page.tool());
    ASSERT_TRUE(tab);
    QPointer<RepeatabilityTab> first(tab);
    tab->state().dataController()->setText("1 2 3");
    tab->state().testField()->setText("Glucose");

    page.tabBar()->setCurrentIndex(2);
    EXPECT_TRUE(first.isNull());
    page.tabBar()->setCurrentIndex(0);
    tab = qobject_cast<RepeatabilityTab *>(page.tool());
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->state().dataController()->text(), QString());
    EXPECT_EQ(tab->state().testField()->text(), QString());
}

TEST(ValidationPage, TheShellShowsIt)
{
    UiFixture f;
    QcApp app;
    app.resize(1280, 820);
    app.start(f.registry);
    app.show();
    ASSERT_TRUE(runSync(f.registry.get<SessionController>().login("admin", "admin-test-pw")));
    AppShell *shell = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shell = qobject_cast<AppShell *>(app.homeContent())) != nullptr; }));
    int index = -1;
    for (int i = 0; i < int(shell->visibleModules().size()); ++i) {
        if (shell->visibleModules()[size_t(i)]->id() == QStringLiteral("validation"))
            index = i;
    }
    ASSERT_GE(index, 0);
    shell->select(index);
    EXPECT_TRUE(qobject_cast<ValidationPage *>(shell->currentPage()));
}
