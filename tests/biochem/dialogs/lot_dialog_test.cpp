// The new-lot dialog over a real database.

#include "biochem/dialogs/dialog_fixture.h"
#include "core/utils/clock.h"
#include "core/widgets/date_picker_field.h"
#include "core/widgets/jalali_calendar_view.h"
#include "features/biochemistry/dialogs/lot_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qc {
namespace {

class LotDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        material.id = addMaterial(QStringLiteral("Lipid"), QStringLiteral("Normal"));
        material.name = QStringLiteral("Lipid");
    }
    void TearDown() override { clock::setNowForTesting(std::nullopt); }

    sqlite::Rows lots() { return rows(QStringLiteral("SELECT * FROM control_lots ORDER BY id")); }

    ControlMaterial material;
};

TEST_F(LotDialogTest, CreatesABuildingLotStartingWhenTheDialogOpened)
{
    const qint64 opened = 1710900000000; // with its time of day
    clock::setNowForTesting(opened);
    QCoro::Task<std::optional<qint64>> shown = showLotDialog(&screen, repo, material);
    LotDialog *d = dialog<LotDialog>();
    ASSERT_TRUE(d);
    clock::setNowForTesting(opened + 60000); // typing takes a while
    d->lotNumber()->field()->setText(QStringLiteral("  L-123 "));
    d->actionButton()->click();
    const std::optional<qint64> id = runSync(std::move(shown));
    const sqlite::Rows rows = lots();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(rows[0].value("id").toLongLong(), *id);
    EXPECT_EQ(rows[0].value("lot_number"), QStringLiteral("L-123"));
    EXPECT_EQ(rows[0].value("start_date").toLongLong(), opened);
    EXPECT_EQ(rows[0].value("status"), QStringLiteral("building"));
    EXPECT_EQ(rows[0].value("material_id").toLongLong(), material.id);
}

// The lot number is laid out while it is typed as it is shown on the chip and in every row: a code
// without a Persian letter from the left and at the left, one with a Persian letter (also one that
// begins with a Latin word) from the right and at the right; it is stored as typed.
TEST_F(LotDialogTest, TheLotNumberIsLaidOutByTheReadingRuleWhileTyped)
{
    struct Case {
        QString typed;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {QStringLiteral("L-4471"), Qt::LeftToRight},
        {QStringLiteral("Lot reagent باز شده 2024-A"), Qt::RightToLeft},
        {QStringLiteral("لات ۱۲"), Qt::RightToLeft},
    };
    for (const Case &c : cases) {
        QCoro::Task<std::optional<qint64>> shown = showLotDialog(&screen, repo, material);
        LotDialog *d = dialog<LotDialog>();
        ASSERT_TRUE(d);
        QLineEdit *edit = d->lotNumber()->field();
        edit->setFocus();
        // Typed as a keyboard would put it in.
        edit->insert(c.typed);
        EXPECT_EQ(d->lotNumber()->textDirection(), c.direction) << c.typed.toStdString();
        QCoreApplication::processEvents();
        const QImage image = edit->grab().toImage();
        // The ink of the text inside the frame.
        const QRgb background = image.pixel(image.width() / 2, image.height() / 5);
        int left = image.width(), right = -1;
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            for (int x = 6; x < image.width() - 6; ++x)
                if (std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << c.typed.toStdString();
        if (c.direction == Qt::RightToLeft) {
            EXPECT_GT(right, image.width() - 40) << c.typed.toStdString();
            EXPECT_GT(left, 40) << c.typed.toStdString();
        } else {
            EXPECT_LT(left, 40) << c.typed.toStdString();
            EXPECT_LT(right, image.width() - 40) << c.typed.toStdString();
        }
        d->actionButton()->click();
        ASSERT_TRUE(runSync(std::move(shown)).has_value());
        EXPECT_EQ(lots().back().value("lot_number"), c.typed);
    }
}

TEST_F(LotDialogTest, APickedDateAndASecondLotOfTheSameNumber)
{
    runSync(repo.createLot(material.id, QStringLiteral("L-1"), 0));
    QCoro::Task<std::optional<qint64>> shown = showLotDialog(&screen, repo, material);
    LotDialog *d = dialog<LotDialog>();
    ASSERT_TRUE(d);
    // Picked in the date field's calendar: the day's local midnight.
    QDialog *picker = d->startDate()->openPicker();
    picker->findChild<JalaliCalendarView *>()->setSelectedDate(QDate(2024, 3, 20));
    picker->accept();
    const qint64 picked = QDate(2024, 3, 20).startOfDay().toMSecsSinceEpoch();
    EXPECT_EQ(d->startMs(), picked);
    EXPECT_EQ(d->startDate()->shownText(), QStringLiteral("1403/01/01"));
    d->lotNumber()->field()->setText(QStringLiteral("L-1"));
    d->actionButton()->click();
    EXPECT_TRUE(runSync(std::move(shown)).has_value());
    const sqlite::Rows rows = lots();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value("lot_number"), QStringLiteral("L-1"));
    EXPECT_EQ(rows[1].value("start_date").toLongLong(), picked);
}

TEST_F(LotDialogTest, BlankNumberIsRefusedAndCancelGivesNone)
{
    QCoro::Task<std::optional<qint64>> shown = showLotDialog(&screen, repo, material);
    LotDialog *d = dialog<LotDialog>();
    ASSERT_TRUE(d);
    d->lotNumber()->field()->setText(QStringLiteral("   "));
    d->actionButton()->click();
    EXPECT_TRUE(waitIdle(d));
    EXPECT_EQ(d->lotNumber()->error(), QStringLiteral("شماره لات را وارد کنید"));
    EXPECT_TRUE(lots().empty());
    d->cancelButton()->click();
    EXPECT_EQ(runSync(std::move(shown)), std::nullopt);
    EXPECT_TRUE(lots().empty());
}

TEST_F(LotDialogTest, DoublePressAndRetryAfterAFailureMakeOneLot)
{
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse_lot BEFORE INSERT ON control_lots "
                        "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    QCoro::Task<std::optional<qint64>> shown = showLotDialog(&screen, repo, material);
    LotDialog *d = dialog<LotDialog>();
    ASSERT_TRUE(d);
    d->lotNumber()->field()->setText(QStringLiteral("L-9"));
    d->actionButton()->click();
    ASSERT_TRUE(waitIdle(d));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(lots().empty());

    exec(QStringLiteral("DROP TRIGGER refuse_lot"));
    d->actionButton()->click();
    QTest::keyClick(d->lotNumber()->field(), Qt::Key_Return); // a second press while saving
    EXPECT_TRUE(runSync(std::move(shown)).has_value());
    EXPECT_EQ(lots().size(), 1u);
}

// A press that arrives once the save has closed the dialog (a quick double Enter) makes no second lot.
TEST_F(LotDialogTest, APressAfterTheSaveClosedTheDialogMakesNoSecondLot)
{
    QCoro::Task<std::optional<qint64>> shown = showLotDialog(&screen, repo, material);
    LotDialog *d = dialog<LotDialog>();
    ASSERT_TRUE(d);
    d->lotNumber()->field()->setText(QStringLiteral("L-7"));
    QObject::connect(d, &QDialog::finished, d, [d] {
        emit d->lotNumber()->field()->returnPressed();
        d->actionButton()->click();
    });
    d->actionButton()->click();
    EXPECT_TRUE(runSync(std::move(shown)).has_value());
    exec(QStringLiteral("SELECT 1")); // every job the presses could have queued has run
    EXPECT_EQ(lots().size(), 1u);
}

} // namespace
} // namespace qc
