// The theme switched on every page of the running program, each page showing stored data: the
// program lives on, what was typed stays, and no widget is made or deleted while the
// application repolishes its widgets.
#include "app/app_shell.h"
#include "app/qc_app.h"
#include "core/theme/app_theme.h"
#include "features/auth/session_controller.h"
#include "features/auth/user_repository.h"
#include "features/biochemistry/biochem_page.h"
#include "features/biochemistry/biochem_service.h"
#include "features/controls/controls_repository.h"
#include "core/widgets/app_card.h"
#include "core/widgets/text_field.h"
#include "features/hematology/check_tab.h"
#include "features/hematology/hematology_page.h"
#include "features/hematology/hematology_repository.h"
#include "features/hematology/worksheet_tab.h"
#include "features/validation/records/record_json.h"
#include "features/validation/records/records_section.h"
#include "features/validation/records/validation_repository.h"
#include "features/validation/validation_page.h"
#include "support/ui_fixture.h"

#include <QApplication>
#include <QChildEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qc;
using qc::test::runSync;
using qc::test::waitUntil;

namespace {

// Notes every widget given to or taken from a parent while it is armed, but for the cross-fade
// the window lays over itself once the new colours are in.
class WidgetChurn : public QObject {
public:
    // Installed on the application, so the filter sees the child events of every object; the
    // destructor takes it off again.
    explicit WidgetChurn(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~WidgetChurn() override { qApp->removeEventFilter(this); }

    // Set only around the theme switch in `switchThemes`, so widgets made later by deferred
    // rebuilds are not counted.
    bool armed = false;
    QStringList seen;

protected:
    // `ChildAdded` and `ChildRemoved` arrive at the parent; those on the window itself are skipped
    // because of the cross-fade, and only widget children are noted.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && watched != m_window &&
            (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                seen << QString::fromLatin1("%1 under %2 %3")
                            .arg(event->type() == QEvent::ChildAdded ? QLatin1String("made") : QLatin1String("deleted"),
                                 QLatin1String(watched->metaObject()->className()), watched->objectName());
        }
        // Always false, so every event still reaches its object.
        return false;
    }

private:
    QWidget *m_window;
};

// A long name, made by repeating a phrase 15 times and cutting it to 200 characters, so that each
// page lays out overlong text.
const QString kLongName = QString(QStringLiteral("کنترل سطح یک ")).repeated(15).left(200);

class WholeProgram : public ::testing::Test, public test::UiFixture {
protected:
    WholeProgram()
    {
        // Seeded before `start`, so each page finds its data on its first load.
        seed();
        app.start(registry);
        app.show();
        // Signs in through the `SessionController` directly, skipping the login page.
        EXPECT_TRUE(runSync(registry.get<SessionController>().login(QStringLiteral("admin"), QStringLiteral("admin-test-pw"))));
        EXPECT_TRUE(waitUntil([&] { return shell() != nullptr; }));
    }

    AppShell *shell() const { return qobject_cast<AppShell *>(app.homeContent()); }

    void seed()
    {
        runSync(registry.get<UserRepository>().create(kLongName, QStringLiteral("pass1"), QStringLiteral("operator"),
                                                      QStringLiteral("long")));
        ControlsRepository &controls = registry.get<ControlsRepository>();
        const qint64 material = runSync(controls.createMaterial(kLongName, QStringLiteral("Maker A"), QStringLiteral("Normal")));
        const qint64 lotId = runSync(controls.createLot(material, QStringLiteral("L-100"), qint64(1700000000000)));
        const qint64 analyteId = runSync(controls.createAnalyte(material, QStringLiteral("Glu"), 5.0));
        runSync(controls.upsertProfile(lotId, analyteId, 100.0, 2.0, 2.0, 100.0, true, 0));
        // Read back as the stored `ControlLot`, which `addEntryAndEvaluate` takes together with
        // the analyte found below.
        const ControlLot lot = *runSync(controls.lotById(lotId));
        Analyte analyte;
        for (const Analyte &a : runSync(controls.analytes(material)))
            if (a.id == analyteId)
                analyte = a;
        BiochemService service(controls);
        // In control, a warning, a rejection (an open violation) and back in control.
        for (const double value : {100.0, 101.5, 98.7, 104.5, 107.0, 99.2, 100.8})
            runSync(service.addEntryAndEvaluate(lot, analyte, value, QStringLiteral("مدیر سیستم"), false));

        runSync(registry.get<HematologyRepository>().saveCheck(QStringLiteral("S-12"), QStringLiteral("Plt"), 98.0, 250.0,
                                                               250.0, QStringLiteral("لخته"), QStringLiteral("مدیر سیستم"), true));

        ValidationRepository &records = registry.get<ValidationRepository>();
        // Each of these seven tools gets two records, one under the long name with a user and one
        // without, which is why each tool's records section waits for two lines.
        for (const char *tool : {"linearity", "elisa", "cell_linearity", "ttest", "repeatability", "bias_te_sigma",
                                 "regression"}) {
            runSync(records.save(QString::fromLatin1(tool), kLongName, QStringLiteral("{}"),
                                 recordSummaryText(QStringLiteral("n=20"), true), QStringLiteral("مدیر سیستم")));
            runSync(records.save(QString::fromLatin1(tool), QStringLiteral("Glucose"), QStringLiteral("{}"),
                                 recordSummaryText(QStringLiteral("n=5"), false), std::nullopt));
        }
    }

    // Waits for the jobs a page started, and for the ones those started in turn.
    void settle()
    {
        // Each round queues an empty job and waits on it, then runs the events the finished jobs
        // posted, which may start further jobs; four rounds cover chains that deep.
        for (int i = 0; i < 4; ++i) {
            runSync(db().run([](sqlite::Connection &) {}));
            QCoreApplication::processEvents();
        }
    }

    // Dark, then light again, from the top bar when it is shown; after each, `check` looks at
    // the page once the event loop has run the rebuilds that were put off.
    void switchThemes(const char *where, const std::function<void()> &check)
    {
        // Dark first and then light, so the program ends each switch pair, and the whole test, in
        // light.
        for (const bool dark : {true, false}) {
            QToolButton *button = shell()->topBar()->themeButton();
            // Armed only for the press itself, so any widget made or deleted while the widgets are
            // repolished is noted.
            churn.armed = true;
            // In the compact layout the top bar is hidden, so the mode is toggled on the theme
            // directly.
            if (button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
            else
                theme.toggle();
            churn.armed = false;
            ASSERT_EQ(AppTheme::current().isDark(), dark) << where;
            // Duplicates are removed so a widget noted many times shows once in the failure
            // message.
            churn.seen.removeDuplicates();
            EXPECT_EQ(churn.seen, QStringList()) << where;
            churn.seen.clear();
            // `check` runs only after the deferred rebuilds have had their jobs and events.
            settle();
            check();
        }
    }

    template <typename T>
    T *page() const
    {
        // Null unless the current page is a `T`, which the test uses to pick the checks for each
        // page.
        return qobject_cast<T *>(shell()->currentPage());
    }

    QcApp app;
    // Declared after `app`, so the window it skips exists first, and the filter is removed before
    // the app is destroyed.
    WidgetChurn churn{&app};
};

// The scroll bar of a validation tool's column.
QScrollBar *toolScrollBar(QWidget *tool)
{
    // A tool may hold several scroll areas; the one whose content is named "toolContent" is the
    // column.
    for (QScrollArea *area : tool->findChildren<QScrollArea *>())
        if (area->widget() && area->widget()->objectName() == QLatin1String("toolContent"))
            return area->verticalScrollBar();
    return nullptr;
}

// History rows are counted by their load buttons, one per row.
int historyRows(QWidget *tab) { return int(tab->findChildren<QPushButton *>(QStringLiteral("loadRowButton")).size()); }

} // namespace

TEST_F(WholeProgram, EveryPageWithItsDataLivesThroughLightDarkLight)
{
    // Each page is checked at a wide size and at a narrow one, where the top bar may be hidden.
    for (const QSize size : {QSize(1280, 820), QSize(900, 600)}) {
        app.resize(size);
        const std::string sizeText = std::to_string(size.width()) + "x" + std::to_string(size.height());
        for (int i = 0; i < int(shell()->visibleModules().size()); ++i) {
            shell()->select(i);
            const std::string id = shell()->currentModuleId().toStdString() + " " + sizeText;
            ASSERT_NE(shell()->currentPage(), nullptr) << id;
            settle();

            if (auto *biochem = page<BiochemPage>()) {
                // The materials must be loaded before the first material's card can be found by
                // its "material-" name and opened.
                ASSERT_TRUE(waitUntil([&] { return !biochem->state().loading; })) << id;
                ASSERT_FALSE(biochem->state().materials.empty()) << id;
                const QString card = QStringLiteral("material-") + QString::number(biochem->state().materials.front().id);
                QTest::mouseClick(biochem->findChild<AppCard *>(card), Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&] { return biochem->detail() && !biochem->detail()->state().loading; })) << id;
                // The detail opened from the card must still be there after each switch.
                switchThemes(id.c_str(), [&] { EXPECT_NE(biochem->detail(), nullptr); });
            } else if (auto *hema = page<HematologyPage>()) {
                for (int tabIndex = 0; tabIndex < hema->tabBar()->count(); ++tabIndex) {
                    hema->tabBar()->setCurrentIndex(tabIndex);
                    const std::string where = id + " " + hema->tabBar()->tabText(tabIndex).toStdString();
                    if (auto *check = qobject_cast<CheckTab *>(hema->current())) {
                        // Typed text that is not saved must still be in the field after the
                        // switch.
                        check->sampleId()->edit()->setText(QStringLiteral("S-99"));
                        switchThemes(where.c_str(), [&] {
                            EXPECT_EQ(check->sampleId()->text(), QStringLiteral("S-99")) << where;
                        });
                        continue;
                    }
                    auto *sheet = qobject_cast<WorksheetTab *>(hema->current());
                    ASSERT_NE(sheet, nullptr) << where;
                    // History must be loaded before counting, so `before` holds the stored rows
                    // and the save adds one.
                    ASSERT_TRUE(waitUntil([&] { return sheet->historyLoaded(); })) << where;
                    auto *replicate = qobject_cast<ReplicateCbcTab *>(sheet);
                    if (replicate) {
                        ASSERT_TRUE(waitUntil([&] { return replicate->cvLoaded(); })) << where;
                    }
                    const int before = historyRows(sheet);
                    sheet->field(0, 0)->edit()->setText(QStringLiteral("7.2 7.5 6.9"));
                    // The replicate sheet's second field is the parameter's CV limit.
                    const QString second = replicate ? QStringLiteral("3.0") : QStringLiteral("7.0 7.6 6.8");
                    sheet->field(0, 1)->edit()->setText(second);
                    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
                    // A save both clears the busy state and adds exactly one history row.
                    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy() && historyRows(sheet) == before + 1; })) << where;
                    // Typed after the save: only the screen holds it.
                    sheet->field(1, 0)->edit()->setText(QStringLiteral("4.50 4.62"));
                    // Scrolled down to the history, which is made anew for the new colours.
                    QScrollBar *bar = sheet->verticalScrollBar();
                    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; })) << where;
                    // Scrolled to the end, where the rebuilt history sits; the check compares the
                    // value after the switch with this one.
                    bar->setValue(bar->maximum());
                    const int scrolled = bar->value();
                    switchThemes(where.c_str(), [&] {
                        EXPECT_EQ(bar->value(), scrolled) << where;
                        EXPECT_EQ(sheet->field(1, 0)->text(), QStringLiteral("4.50 4.62")) << where;
                        EXPECT_EQ(sheet->field(0, 0)->text(), QStringLiteral("7.2 7.5 6.9")) << where;
                        EXPECT_EQ(sheet->field(0, 1)->text(), second) << where;
                        EXPECT_EQ(historyRows(sheet), before + 1) << where;
                    });
                }
            } else if (auto *validation = page<ValidationPage>()) {
                for (int tabIndex = 0; tabIndex < validation->tabBar()->count(); ++tabIndex) {
                    validation->tabBar()->setCurrentIndex(tabIndex);
                    const std::string where = id + " " + validation->tabBar()->tabText(tabIndex).toStdString();
                    auto *records = validation->tool()->findChild<RecordsSection *>();
                    ASSERT_NE(records, nullptr) << where;
                    // Two lines, one for each record seeded for this tool.
                    ASSERT_TRUE(waitUntil([&] { return records->lines().size() == 2; })) << where;
                    // Scrolled down to the saved records, which are made anew for the new colours.
                    QScrollBar *bar = toolScrollBar(validation->tool());
                    ASSERT_NE(bar, nullptr) << where;
                    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; })) << where;
                    bar->setValue(bar->maximum());
                    const int scrolled = bar->value();
                    switchThemes(where.c_str(), [&] {
                        EXPECT_EQ(records->lines().size(), 2) << where;
                        EXPECT_EQ(bar->value(), scrolled) << where;
                    });
                }
            } else {
                // The other pages only have to live through the switches.
                switchThemes(id.c_str(), [] {});
            }
        }
    }
    // Each switch was stored; the last one left the light theme.
    EXPECT_TRUE(waitUntil([&] {
        // A wait, since the setting may be stored after the switch returns; the last switch of the
        // test left the light mode.
        return runSync(db().getSetting(QStringLiteral("theme_mode"))) == std::optional<QString>(QStringLiteral("light"));
    }));
}
