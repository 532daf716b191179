// The screens at the narrowest window that still shows the side menu beside the page.
#include "app/app_shell.h"
#include "app/qc_app.h"
#include "features/auth/session_controller.h"
#include "features/biochemistry/biochem_page.h"
#include "features/controls/controls_repository.h"
#include "support/reading_order.h"
#include "support/ui_fixture.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qc {
namespace {

// The biochemistry page beside the side menu never scrolls sideways, with long names too: its
// flag labels wrap where the panel is narrow, and every button of the panel stays in view.
TEST(NarrowWindow, TheBiochemistryPanelNeverScrollsSideways)
{
    test::UiFixture ui;
    auto &repo = ui.registry.get<ControlsRepository>();
    const QList<test::CutNameCase> names = test::cutNameCases();
    const qint64 material = test::runSync(repo.createMaterial(names[2].name, names[0].name, QStringLiteral("Normal")));
    test::runSync(repo.createLot(material, names[0].name, qint64(1700000000000)));
    for (const test::CutNameCase &c : names)
        test::runSync(repo.createAnalyte(material, c.name, 5.0));
    QcApp app;
    app.resize(1000, 700);
    app.start(ui.registry);
    app.show();
    ASSERT_TRUE(test::runSync(ui.registry.get<SessionController>().login("admin", "admin-test-pw")));
    AppShell *shell = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (shell = qobject_cast<AppShell *>(app.homeContent())) != nullptr; }));
    for (const int width : {1000, 1040, 1100}) {
        SCOPED_TRACE(width);
        app.resize(width, 700);
        shell->select(1);
        BiochemPage *page = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (page = app.findChild<BiochemPage *>()) && !page->state().loading; }));
        test::runSync(page->state().selectMaterial(page->state().materials.front()));
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("detailScroll"));
        ASSERT_TRUE(scroll);
        ASSERT_TRUE(test::waitUntil([&] { return page->findChild<QAbstractButton *>(QStringLiteral("flagLabel-biochem_flag_cv")); }));
        QTest::qWait(100);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        const QRect inside = scroll->viewport()->rect();
        for (QAbstractButton *b : scroll->widget()->findChildren<QAbstractButton *>()) {
            if (!b->isVisibleTo(scroll->widget()))
                continue;
            const QRect r(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
            EXPECT_GE(r.left(), inside.left()) << b->objectName().toStdString();
            EXPECT_LE(r.right(), inside.right()) << b->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace qc
