// A wrapped text is whole: every line of it lies inside its label and the label inside its
// dialog, also where a name or a code is one long word that cannot wrap between words.
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/wrapping_label.h"
#include "features/capa/resolve_dialog.h"
#include "features/users/user_dialogs.h"
#include "support/geometry_checks.h"
#include "support/ui_fixture.h"

#include <QApplication>
#include <QCoroTask>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qc {
namespace {

const QString kLongWord = QStringLiteral("User") + QString(196, QLatin1Char('x'));
const QString kLongName = QStringLiteral("User ") + QStringLiteral("Name Part ").repeated(19) + QStringLiteral("End");
const QString kPersianName = QStringLiteral("سرم کنترل سطح یک ").repeated(12).trimmed();

void expectWhole(WrappingLabel *label, QWidget *dialog, const std::string &what)
{
    ASSERT_TRUE(label) << what;
    EXPECT_EQ(test::cutOff(label, dialog), std::nullopt) << what;
    // Every line between the label's sides (a pixel of rounding aside), and the label as tall
    // as its lines.
    const QList<QRectF> lines = label->lineBoxes();
    EXPECT_FALSE(lines.isEmpty()) << what;
    for (const QRectF &line : lines)
        EXPECT_TRUE(line.left() >= -1.5 && line.right() <= label->width() + 1.5)
            << what << ": line " << line.x() << "," << line.y() << " " << line.width() << " in a label "
            << label->width() << " wide";
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << what;
}

TEST(WrappedText, DialogMessagesStayInsideTheirDialog)
{
    test::UiFixture ui;
    AppTheme::apply(AppTheme::light());
    const struct {
        const char *name;
        QString fullName;
    } names[] = {{"one long word", kLongWord}, {"long Latin name", kLongName}, {"long Persian name", kPersianName},
                 {"short name", QStringLiteral("User 2")}};
    for (const auto &n : names) {
        for (const bool deactivate : {true, false}) {
            ActivationDialog dialog(deactivate, n.fullName);
            dialog.show();
            QApplication::processEvents();
            expectWhole(qobject_cast<WrappingLabel *>(dialog.message()), &dialog,
                        std::string(deactivate ? "deactivate, " : "activate, ") + n.name);
        }
        sqlite::Row row;
        row.insert(QStringLiteral("material_name"), n.fullName);
        row.insert(QStringLiteral("analyte_name"), QStringLiteral("Glu"));
        row.insert(QStringLiteral("lot_number"), QStringLiteral("ABC-123"));
        row.insert(QStringLiteral("value"), 107.0);
        row.insert(QStringLiteral("rule"), QStringLiteral("2_2s"));
        ResolveDialog resolve(row, [](QString, QString, QString) -> QCoro::Task<bool> { co_return true; }, nullptr);
        resolve.show();
        QApplication::processEvents();
        expectWhole(resolve.findChild<WrappingLabel *>(QStringLiteral("resolveContext")), &resolve,
                    std::string("resolve, ") + n.name);
    }
}

// A label narrower than a word of its text breaks the word and stays as narrow as its place.
TEST(WrappedText, ALabelNarrowerThanAWordBreaksTheWord)
{
    test::UiFixture ui;
    AppTheme::apply(AppTheme::light());
    for (const QString &text : {rtlLine(QStringLiteral("لات ") + nameSpan(kLongWord)), kLongWord,
                                messageText(QStringLiteral("حساب «") + kLongWord + QStringLiteral("» غیرفعال شد"))}) {
        for (const int width : {120, 260}) {
            QWidget box;
            box.setFixedWidth(width);
            auto *column = new QVBoxLayout(&box);
            column->setContentsMargins(0, 0, 0, 0);
            auto *label = new WrappingLabel(text, &box);
            label->setTextFormat(Qt::PlainText);
            column->addWidget(label);
            box.show();
            box.resize(width, box.heightForWidth(width));
            QApplication::processEvents();
            const std::string what = std::to_string(width) + " wide";
            expectWhole(label, &box, what);
            EXPECT_GT(label->lineBoxes().size(), 1) << what;
        }
    }
}

} // namespace
} // namespace qc
