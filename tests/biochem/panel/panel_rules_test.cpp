// Rules the biochemistry page keeps as the user meets it: the place in the panel survives a
// reload, and very long names never push a button out of the window.
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/form_dialog.h"
#include "features/biochemistry/panel/analyte_detail_panel.h"
#include "features/biochemistry/biochem_page.h"
#include "features/biochemistry/biochem_page_state.h"
#include "features/biochemistry/panel/corrective_action_fields.h"
#include "features/biochemistry/dialogs/violation_dialog.h"
#include "support/biochem_fixture.h"
#include "support/form_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace qc;
using namespace qc::test;

namespace {

QString longName(const QString &stem)
{
    QString s;
    while (s.size() < 200)
        s += stem + QStringLiteral(" ");
    return s.left(200);
}

class PanelRules : public ::testing::Test {
protected:
    // A page at the given size showing the first material's panel, loaded.
    AnalyteDetail *openPanel(int width, int height)
    {
        page = std::make_unique<BiochemPage>();
        page->resize(width, height);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return !page->state().loading && !page->state().materials.empty(); }));
        QCoro::Task<> select = page->state().selectMaterial(page->state().materials.front());
        runSync(std::move(select));
        AnalyteDetail *panel = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (panel = page->findChild<AnalyteDetail *>()) && !panel->state().loading; }));
        settle();
        return panel;
    }
    static void settle() { waitUntil([] { return false; }, 150); }
    QScrollBar *detailBar() const
    {
        return page->findChild<QScrollArea *>(QStringLiteral("detailScroll"))->verticalScrollBar();
    }
    // Runs an action of the panel that asks first, answering with its action button.
    void confirmed(QCoro::Task<> action)
    {
        Started<bool> run(ended(std::move(action)));
        auto *dialog = waitForDialog<FormDialog>();
        ASSERT_TRUE(dialog);
        dialog->actionButton()->click();
        ASSERT_TRUE(run.waitDone(10000));
        settle();
    }

    BiochemFixture f;
    std::unique_ptr<BiochemPage> page;
};

} // namespace

TEST_F(PanelRules, TheScrollPositionSurvivesAnExclusionAndADeletion)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    const ControlLot lot = f.makeLot(m);
    const Analyte a = f.makeAnalyte(m);
    f.manualProfile(lot, a);
    for (int i = 0; i < 30; ++i)
        runSync(f.repo.addEntry(lot.id, a.id, i % 7 == 0 ? 105.0 : 100.0 + (i % 3) * 0.5, false, QStringLiteral("u")));
    AnalyteDetail *panel = openPanel(1300, 700);
    ASSERT_TRUE(panel);
    QScrollBar *bar = detailBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 800; }));
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();

    // Excluding: a new evaluation redraws every card below the chart.
    const EvaluatedPoint first = panel->state().qc->points.front();
    confirmed(panel->state().toggleExcluded(first));
    ASSERT_TRUE(waitUntil([&] { return panel->state().qc && panel->state().qc->points.front().entry.isRejected; }));
    settle();
    EXPECT_EQ(bar->value(), place);

    // Deleting: the whole panel becomes a progress ring for a moment, then comes back.
    const EvaluatedPoint second = panel->state().qc->points.at(1);
    confirmed(panel->state().deleteEntry(second));
    ASSERT_TRUE(waitUntil([&] { return !panel->state().loading && panel->state().qc->points.size() == 29; }));
    settle();
    EXPECT_EQ(bar->value(), place);
}

TEST_F(PanelRules, LongNamesLeaveEveryButtonInsideTheWindow)
{
    f.signIn(QStringLiteral("long"), longName(QStringLiteral("کاربر آزمایشگاه")), QStringLiteral("admin"));
    const qint64 m = f.makeMaterial(longName(QStringLiteral("سرم کنترل")));
    const ControlLot lot = f.makeLot(m, longName(QStringLiteral("LOT")));
    f.makeAnalyte(m, longName(QStringLiteral("گلوکز ناشتا")));
    (void)lot;
    for (const QSize size : {QSize(1280, 820), QSize(900, 600)}) {
        AnalyteDetail *panel = openPanel(size.width(), size.height());
        ASSERT_TRUE(panel);
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("detailScroll"));
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << size.width();
        const QRect window = page->rect();
        int checked = 0;
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>()) {
            if (!b->isVisibleTo(page.get()))
                continue;
            const QRect r(b->mapTo(page.get(), QPoint(0, 0)), b->size());
            // Only the horizontal extent matters: the column scrolls up and down.
            EXPECT_GE(r.left(), window.left()) << size.width() << " " << b->objectName().toStdString();
            EXPECT_LE(r.right(), window.right()) << size.width() << " " << b->objectName().toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 5);
        EXPECT_LE(panel->saveButton()->mapTo(page.get(), QPoint(panel->saveButton()->width(), 0)).x(), window.right() + 1);
    }
}

// In a low window the confirmation dialog fits, and "عدم تأیید" without an action brings its
// message and the field it is about into view, with the field ready for typing.
TEST_F(PanelRules, TheMissingActionMessageIsSeenInASmallWindow)
{
    f.signInAdmin();
    const qint64 m = f.makeMaterial();
    const ControlLot lot = f.makeLot(m);
    const Analyte a = f.makeAnalyte(m);
    f.manualProfile(lot, a);
    AnalyteDetail *panel = openPanel(900, 400);
    ASSERT_TRUE(panel);
    panel->valueField()->setText(QStringLiteral("107"));
    Started<bool> adding(ended(panel->state().addEntry()));
    auto *dialog = waitForDialog<ViolationConfirmDialog>();
    ASSERT_TRUE(dialog);
    settle();
    EXPECT_LE(dialog->height(), page->height());
    dialog->rejectButton()->click();
    settle();
    auto *body = dialog->findChild<QScrollArea *>(QStringLiteral("sheetBody"));
    ASSERT_TRUE(body);
    ASSERT_GT(body->verticalScrollBar()->maximum(), 0); // the body does scroll
    const QRect seen = body->viewport()->rect();
    for (QWidget *w : std::initializer_list<QWidget *>{dialog->errorLabel(), dialog->actionFields()->textField()}) {
        ASSERT_TRUE(w->isVisible());
        const QRect r(w->mapTo(body->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(seen.contains(r)) << w->objectName().toStdString();
    }
    EXPECT_EQ(dialog->focusWidget(), dialog->actionFields()->textField());
    dialog->cancelButton()->click();
    ASSERT_TRUE(adding.waitDone());
}
