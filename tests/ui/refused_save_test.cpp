// A save refused because of a field brings that field, with its message, into view and gives it
// the focus: on the pages with a form and in the dialogs, each made too low for its content and
// scrolled to its end before the press.

#include "core/widgets/field_block.h"
#include "core/widgets/sheet.h"
#include "core/widgets/text_area.h"
#include "core/widgets/text_field.h"
#include "features/biochemistry/dialogs/lot_dialog.h"
#include "features/biochemistry/dialogs/violation_dialog.h"
#include "features/capa/resolve_dialog.h"
#include "features/controls/controls_repository.h"
#include "features/hematology/check_tab.h"
#include "features/hematology/worksheet_tab.h"
#include "features/users/user_dialogs.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/tool_pieces.h"
#include "support/ui_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace qc {
namespace {

using test::waitUntil;

// What a case hands back: the area that scrolls, the field the refusal is about, the widget
// that should take the typing, and the press that asks for the save.
struct Refusal {
    QPointer<QWidget> form;
    QScrollArea *area = nullptr;
    QWidget *field = nullptr;
    QWidget *focus = nullptr;
    std::function<void()> press;
    // Where the area stands before the press: at its end (where the save button is), or at its
    // top for a field that sits at the end.
    bool fromTop = false;
};

struct RefusalCase {
    const char *name;
    std::function<Refusal(QWidget *host)> make;
};

// Seen whole inside the area's viewport (or, for a field taller than it, filling it from its top).
bool inView(QScrollArea *area, QWidget *w)
{
    const QRect vp = area->viewport()->rect();
    const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    if (r.height() > vp.height())
        return r.top() <= 8 && r.top() >= -8 && r.bottom() >= vp.bottom();
    return vp.contains(r);
}

template <typename Tab>
Refusal onPage(Tab *tab, QWidget *host, QScrollArea *area, QWidget *field, QWidget *focus, QPushButton *save)
{
    host->layout()->addWidget(tab);
    return {tab, area, field, focus, [save] { save->click(); }};
}

template <typename D>
Refusal inSheet(D *dialog, QWidget *field, QWidget *focus, std::function<void()> press)
{
    dialog->open();
    return {dialog, dialog->template findChild<SheetBody *>(), field, focus, std::move(press)};
}

sqlite::Row violationRow()
{
    return {{QStringLiteral("rule"), QStringLiteral("1_3s")},     {QStringLiteral("material_name"), QStringLiteral("Lipid")},
            {QStringLiteral("analyte_name"), QStringLiteral("Chol")}, {QStringLiteral("lot_number"), QStringLiteral("L-1")},
            {QStringLiteral("value"), 250.0}};
}

const RefusalCase kCases[] = {
    {"WorksheetWithAPieceThatIsNotANumber",
     [](QWidget *host) {
         auto *tab = new DuplicateCbcTab;
         TextField *f = tab->field(0, 0);
         f->setText(QStringLiteral("۱۲٫۵ ۷٫۲"));
         return onPage(tab, host, tab, f, f->edit(), tab->saveButton());
     }},
    {"CheckFormWithoutParameter",
     [](QWidget *host) {
         auto *tab = new CheckTab;
         return onPage(tab, host, tab, tab->parameter(), tab->parameter()->edit(), tab->saveButton());
     }},
    {"CheckFormWithAResultThatIsNotANumber",
     [](QWidget *host) {
         auto *tab = new CheckTab;
         tab->parameter()->setText(QStringLiteral("WBC"));
         tab->initialResult()->setText(QStringLiteral("7,2"));
         return onPage(tab, host, tab, tab->initialResult(), tab->initialResult()->edit(), tab->saveButton());
     }},
    {"ValidationToolWithDataThatIsNotANumber",
     [](QWidget *host) {
         auto *tab = new RepeatabilityTab;
         DataField *data = tab->state().dataController();
         data->setText(QStringLiteral("abc def"));
         return onPage(tab, host, tab->column()->scrollArea(), data, data->edit(),
                       tab->findChild<QPushButton *>(QStringLiteral("saveRecordButton")));
     }},
    {"MasterDataDialogWithoutLotNumber",
     [](QWidget *host) {
         ControlMaterial material;
         material.id = 1;
         material.name = QStringLiteral("Lipid");
         auto *d = new LotDialog(AppRegistry::current().get<ControlsRepository>(), material, host);
         return inSheet(d, d->lotNumber(), d->lotNumber()->field(), [d] { d->actionButton()->click(); });
     }},
    {"CorrectiveActionWithoutCause",
     [](QWidget *host) {
         auto *d = new ResolveDialog(
             violationRow(), [](QString, QString, QString) -> QCoro::Task<bool> { co_return true; }, host);
         d->actionField()->setPlainText(QStringLiteral("Recalibrated"));
         return inSheet(d, d->causeField(), d->causeField(), [d] { d->actionButton()->click(); });
     }},
    {"ViolationRejectedWithoutAction",
     [](QWidget *host) {
         auto *d = new ViolationConfirmDialog(250.0, QStringLiteral("mg/dL"), WestgardResult{}, host);
         QWidget *field = d->findChild<TextArea *>();
         Refusal r = inSheet(d, field, field, [d] { d->rejectButton()->click(); });
         r.fromTop = true;
         return r;
     }},
    {"NewUserWithoutUserName",
     [](QWidget *host) {
         auto *d = new NewUserDialog(host);
         d->fullName()->field()->setText(QStringLiteral("Sara Ahmadi"));
         d->password()->field()->setText(QStringLiteral("long enough 123"));
         return inSheet(d, d->username(), d->username()->field(), [d] { d->actionButton()->click(); });
     }},
};

class RefusedSaveTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    RefusedSaveTest()
    {
        // Too low for any of the forms: each scrolls.
        host.resize(520, 230);
        new QVBoxLayout(&host);
        host.show();
    }
    test::UiFixture ui;
    QWidget host;
};

TEST_P(RefusedSaveTest, BringsTheFieldIntoViewWithTheFocus)
{
    Refusal r = GetParam().make(&host);
    ASSERT_TRUE(r.area && r.field && r.focus && r.press);
    QScrollBar *bar = r.area->verticalScrollBar();
    // Scrolled away from the field: it is out of sight.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    ASSERT_TRUE(waitUntil([&] {
        bar->setValue(r.fromTop ? 0 : bar->maximum());
        return !inView(r.area, r.field);
    }));
    host.setFocus();
    r.press();
    EXPECT_TRUE(waitUntil([&] { return inView(r.area, r.field); }, 5000))
        << "field at " << r.field->mapTo(r.area->viewport(), QPoint(0, 0)).y() << " height " << r.field->height()
        << " in a viewport of " << r.area->viewport()->height();
    // The window's own focus: a test window is not always the active one.
    EXPECT_EQ(r.focus->window()->focusWidget(), r.focus);
    delete r.form;
}

INSTANTIATE_TEST_SUITE_P(Forms, RefusedSaveTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace qc
