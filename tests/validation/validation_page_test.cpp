#include "app/module_registry.h"
#include "core/widgets/text_field.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/tool_pieces.h"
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
        EXPECT_EQ(page.tabBar()->tabText(i).replace("&&", "&"), expected[i]);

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

TEST(ValidationPage, TheModuleShowsIt)
{
    UiFixture f;
    const AppModule *module = ModuleRegistry::byId(QStringLiteral("validation"));
    ASSERT_TRUE(module);
    std::unique_ptr<QWidget> page(module->buildPage());
    EXPECT_TRUE(qobject_cast<ValidationPage *>(page.get()));
}
