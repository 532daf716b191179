// The corrective-action dialog of a stored result, as it opens over a screen.
#include "core/theme/app_theme.h"
#include "core/widgets/form_dialog.h"
#include "features/biochemistry/dialogs/biochem_dialogs.h"
#include "support/biochem_fixture.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qc {
namespace {

// Its date line, its ticks and its text stand on the sheet itself, in the light and the dark
// theme: nothing of them is drawn on a panel of the page's colour.
TEST(CorrectiveActionDialog, ItsContentStandsOnTheSheetItself)
{
    test::UiFixture ui;
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        AppTheme::apply(theme);
        QWidget screen;
        screen.setLayoutDirection(Qt::RightToLeft);
        screen.resize(900, 700);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        EvaluatedPoint point;
        point.entry.id = 1;
        point.entry.value = -5.0;
        point.entry.enteredAt = 1710912900000;
        point.result.verdict = QcVerdict::reject;
        point.result.hits = {WestgardHit{QStringLiteral("1_3s"), QcVerdict::reject, QStringLiteral("desc"), QString()}};
        QCoro::Task<std::optional<QString>> asked = correctiveActionDialog(
            &screen, point, {QStringLiteral("تکرار کنترل با نمونه تازه")}, QString(), [](QString) -> QCoro::Task<> { co_return; },
            QStringLiteral("اقدام اصلاحی ثبت نشد"));
        FormDialog *dialog = test::openDialog<FormDialog>(&screen, QStringLiteral("correctiveActionDialog"));
        ASSERT_TRUE(dialog);
        QTest::qWait(50);
        const QImage image = dialog->grab().toImage();
        // The sheet's own colour: below its buttons, in the middle.
        const QColor sheet = image.pixelColor(image.width() / 2, image.height() - 6);
        // The free part of the date line: its text stands at the right.
        int lines = 0;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->isVisible() || !label->text().contains(QStringLiteral("مردود")))
                continue;
            ++lines;
            const QPoint free = label->mapTo(dialog, QPoint(4, label->height() / 2));
            EXPECT_EQ(image.pixelColor(free).name(), sheet.name()) << (theme.isDark() ? "dark" : "light");
        }
        EXPECT_EQ(lines, 1);
        dialog->reject();
        test::runSync(std::move(asked));
    }
    AppTheme::apply(AppTheme::light());
}

} // namespace
} // namespace qc
