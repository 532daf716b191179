/*
 * Checks the validation page: it offers seven tool tabs with fixed labels, leaving a tool and
 * coming back yields a new, empty tool widget, the "validation" module builds this page, and at
 * 1030 pixels wide every tab label fits. Each test creates a UiFixture before any widget.
 */
#include "app/module_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/tab_bar.h"
#include "core/widgets/text_field.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/tool_pieces.h"
#include "features/validation/validation_page.h"
#include "support/ui_fixture.h"

#include <QFontMetrics>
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
    // A QPointer goes null once its widget is deleted, which lets the test see whether the first
    // tool was destroyed.
    QPointer<RepeatabilityTab> first(tab);
    tab->state().dataController()->setText("1 2 3");
    tab->state().testField()->setText("Glucose");

    page.tabBar()->setCurrentIndex(2);
    // Choosing another tool must delete the previous tool widget rather than hide it.
    EXPECT_TRUE(first.isNull());
    page.tabBar()->setCurrentIndex(0);
    tab = qobject_cast<RepeatabilityTab *>(page.tool());
    ASSERT_TRUE(tab);
    // Both fields come back empty, so the text typed earlier was not carried over to the new tool.
    EXPECT_EQ(tab->state().dataController()->text(), QString());
    EXPECT_EQ(tab->state().testField()->text(), QString());
}

TEST(ValidationPage, TheModuleShowsIt)
{
    UiFixture f;
    const AppModule *module = ModuleRegistry::byId(QStringLiteral("validation"));
    ASSERT_TRUE(module);
    // The page has no parent here, so the unique_ptr takes ownership and deletes it at the end of
    // the test.
    std::unique_ptr<QWidget> page(module->buildPage());
    EXPECT_TRUE(qobject_cast<ValidationPage *>(page.get()));
}

// In a 1280-pixel window the page beside the navigation is about 1030 pixels wide: the seven
// tabs fit whole there whichever is chosen (the chosen one is drawn heavier).
TEST(ValidationPage, TheSevenTabsFitWholeBesideTheNavigationAt1280)
{
    UiFixture f;
    AppTheme::apply(AppTheme::light());
    ValidationPage page;
    page.resize(1030, 760);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto *bar = qobject_cast<TabBar *>(page.tabBar());
    ASSERT_TRUE(bar);
    for (int chosen = 0; chosen < bar->count(); ++chosen) {
        bar->setCurrentIndex(chosen);
        // Processing events lets the bar relayout after the chosen tab changes, before its tab
        // rectangles are measured.
        QCoreApplication::processEvents();
        QFont heavy = bar->font();
        heavy.setWeight(QFont::DemiBold);
        for (int i = 0; i < bar->count(); ++i) {
            const QString label = bar->tabText(i).replace("&&", "&");
            // Whole: the tab is as wide as it asks to be, and that holds the label in the heavier weight.
            EXPECT_NEAR(bar->tabRect(i).width(), bar->tabSizeHint(i).width(), 1) << chosen << " " << i;
            EXPECT_GE(bar->tabRect(i).width(), QFontMetrics(heavy).horizontalAdvance(label)) << chosen << " " << i;
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << chosen << " " << i;
        }
        // Mapping the bar's right edge into page coordinates checks that the bar does not run past
        // the page's right side.
        EXPECT_LE(bar->mapTo(&page, QPoint(bar->width(), 0)).x(), page.width()) << chosen;
    }
}
