// The combined report built from what a user stored: every name and sentence typed in reads by
// the one rule wherever the report places it, alone in its cell or header, or inside a joined
// title, judged by where the text layout puts its pieces as the report's canvas lays them out.
#include "features/reports/report_service.h"

#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_text.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/text.h"
#include "features/biochemistry/biochem_service.h"
#include "features/controls/controls_repository.h"
#include "features/hematology/hema_forms.h"
#include "features/hematology/hematology_repository.h"
#include "features/settings/lab_name.h"
#include "support/pdf_fixture.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

// A typed text as the report prints it on its own (its numbers as the report writes them).
QString printed(const QString &typed) { return withoutDirectionMarks(pdfFa(typed)); }

// The pieces a typed line reads in, in reading order: the words of a line without a Persian
// letter from the left; in a line with one, each Persian word, and each stretch of words
// without one as one left-to-right piece, from the right.
QStringList typedPieces(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!hasPersian(line))
        return words;
    QStringList out;
    bool latinBefore = false;
    for (const QString &w : words) {
        const bool latin = !hasPersian(w);
        if (latin && latinBefore)
            out.last() += QLatin1Char(' ') + w;
        else
            out << w;
        latinBefore = latin;
    }
    return out;
}

// A typed text alone on the page: each of its lines reads by the one rule on its own.
::testing::AssertionResult readsAsTyped(const QString &shown, const QString &typed, const QFont &font)
{
    const QStringList lines = printed(typed).split(QLatin1Char('\n'));
    if (lines.size() != shown.count(QLatin1Char('\n')) + 1)
        return ::testing::AssertionFailure() << "not the typed lines: " << shown.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto result = test::printsInOrder(shown, int(i), typedPieces(lines[i]), hasPersian(lines[i]), font);
        if (!result)
            return result;
    }
    return ::testing::AssertionSuccess();
}

// The pieces of a typed name inside a joined line that reads from the right, as the report prints
// it: a name without a Persian letter is one piece there (its words read from the left inside it).
QStringList namePieces(const QString &typed)
{
    return hasPersian(typed) ? typedPieces(printed(typed)) : QStringList{printed(typed)};
}

// The one painted text that holds `text`, marks aside; several or none is a fault of its own.
QString paintedHolding(const QStringList &texts, const QString &text)
{
    QString found;
    for (const QString &t : texts)
        if (withoutDirectionMarks(t).contains(text)) {
            if (!found.isEmpty() && found != t)
                return QStringLiteral("<several>");
            found = t;
        }
    return found;
}

// Every painted text that is `text` alone, marks aside.
QStringList paintedAlone(const QStringList &texts, const QString &text)
{
    QStringList out;
    for (const QString &t : texts)
        if (withoutDirectionMarks(t) == text)
            out << t;
    return out;
}

struct Typed {
    const char *what;
    QString material, lot, analyte, recorder, action, sheet, lab;
};

// The texts the combined report paints for a lot, an analyte with a corrected rejection and a
// replicate sheet stored with the case's names, handed over as the report screen hands them.
QStringList printedReport(const Typed &c)
{
    test::UiFixture fixture;
    ControlsRepository &repo = fixture.registry.get<ControlsRepository>();
    const qint64 materialId = test::runSync(repo.createMaterial(c.material, QStringLiteral("Maker"), QStringLiteral("Normal")));
    const qint64 lotId = test::runSync(repo.createLot(materialId, c.lot, qint64(1'700'000'000'000)));
    const qint64 analyteId = test::runSync(repo.createAnalyte(materialId, c.analyte, 5.0));
    test::runSync(repo.upsertProfile(lotId, analyteId, 100.0, 2.0, 2.0, 100.0, true, 0));
    test::runSync(repo.addEntry(lotId, analyteId, 100.0, false, c.recorder));
    const qint64 rejected = test::runSync(repo.addEntry(lotId, analyteId, 107.0, false, c.recorder));
    test::runSync(repo.recordCorrectiveAction(c.action, rejected, c.recorder));
    test::runSync(saveLabName(fixture.db(), c.lab));
    CbcTexts values;
    values[0] = QStringLiteral("5.0 5.1 4.9 5.0 5.05");
    CbcReals limits{};
    limits.fill(3.0);
    CbcTexts limitTexts;
    for (QString &t : limitTexts)
        t = QStringLiteral("3");
    HematologyRepository &hemaRepo = fixture.registry.get<HematologyRepository>();
    const std::string summary = HemaForms::replicateSummary(values, limits).dump();
    test::runSync(hemaRepo.saveWorksheet(QStringLiteral("replicate"), c.sheet, 1'700'000'000'000,
                                         HemaForms::replicatePayload(values, limitTexts), QString::fromStdString(summary)));

    // What the report screen hands the report: the lot evaluated afresh, the newest sheet.
    const ControlMaterial material = test::runSync(repo.materials()).front();
    const ControlLot lot = *test::runSync(repo.lotById(lotId));
    const Analyte analyte = test::runSync(repo.analytes(materialId)).front();
    BiochemService service(repo);
    const AnalyteQc qc = test::runSync(service.evaluate(lot, analyte, false));
    const HemaWorksheetRow row = test::runSync(hemaRepo.worksheetHistory(QStringLiteral("replicate"), 1)).front();
    HemaReportItem sheet;
    sheet.testType = QStringLiteral("replicate");
    sheet.title = *row.title;
    sheet.refDate = row.refDate;
    sheet.payload = row.payload;
    sheet.summary = nlohmann::ordered_json::parse(row.summary.toStdString());
    const QString labName = test::runSync(loadLabName(fixture.db()));
    ReportService report;
    PdfDocument doc = report.document({BiochemReportItem{material, lot, qc}}, {sheet}, labName, ReportOptions{});
    return test::recordPages(doc).allTexts();
}

TEST(ReportReadingOrder, EveryTypedNameReadsByTheOneRule)
{
    const Typed cases[] = {
        {"Persian", QStringLiteral("سرم کنترل سطح 2"), QStringLiteral("سری ۱۴۰۳ ب"), QStringLiteral("کلسترول تام"),
         QStringLiteral("مریم کاظمی"), QStringLiteral("تکرار آزمایش با ویال تازه"),
         QStringLiteral("برگه‌ی تکرارپذیری صبح"), QStringLiteral("آزمایشگاه مرکزی")},
        {"Latin first", QStringLiteral("Lipid کنترل سطح ۲"), QStringLiteral("Lot reagent باز شده 2024-A"),
         QStringLiteral("HDL کلسترول"), QStringLiteral("Dr. رضایی"),
         QStringLiteral("QC repeated.\nکالیبراسیون مجدد انجام شد"), QStringLiteral("CBC تکرار صبح"),
         QStringLiteral("Lab آزمایشگاه مرکزی")},
        {"Latin only", QStringLiteral("Glucose 2"), QStringLiteral("2024-A"), QStringLiteral("25-OH Vitamin D"),
         QStringLiteral("Dr. Smith"), QStringLiteral("Recalibrated, QC repeated."), QStringLiteral("Replicate AM 2"),
         QStringLiteral("Central Lab 2")},
    };
    const QFont font = PdfFonts::load().font(10);
    for (const Typed &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList texts = printedReport(c);
        {
            SCOPED_TRACE("the analyte's title");
            const QString title = paintedHolding(texts, printed(c.analyte));
            ASSERT_FALSE(title.isEmpty()) << "no title holds " << c.analyte.toStdString() << " as typed";
            const QStringList pieces = namePieces(c.material) + QStringList{QStringLiteral("-"), QStringLiteral("سطح")}
                + namePieces(QStringLiteral("Normal")) + QStringList{QStringLiteral("|"), QStringLiteral("لات")}
                + namePieces(c.lot) + QStringList{QStringLiteral("|"), QStringLiteral("تست")} + namePieces(c.analyte);
            EXPECT_TRUE(test::printsInOrder(title, 0, pieces, true, font)) << title.toStdString();
            // A name without a Persian letter reads from the left inside the line.
            for (const QString &name : {c.material, c.lot, c.analyte}) {
                if (!hasPersian(name)) {
                    EXPECT_TRUE(test::printsInOrder(title, 0, typedPieces(name), false, font)) << name.toStdString();
                }
            }
            // A name keeps what was typed: the words of the line around it turn none of its digits.
            for (const QString &name : {c.material, c.lot, c.analyte})
                EXPECT_TRUE(withoutDirectionMarks(title).contains(printed(name))) << name.toStdString();
        }
        {
            SCOPED_TRACE("the worksheet's title");
            const QString date = pdfFaDigits(JalaliUtils::formatDate(1'700'000'000'000));
            const QString title = paintedHolding(texts, printed(c.sheet));
            ASSERT_FALSE(title.isEmpty()) << "no title holds " << c.sheet.toStdString() << " as typed";
            const QStringList pieces = namePieces(c.sheet) + QStringList{QStringLiteral("|"), QStringLiteral("تاریخ"), date};
            EXPECT_TRUE(test::printsInOrder(title, 0, pieces, true, font)) << title.toStdString();
            if (!hasPersian(c.sheet)) {
                EXPECT_TRUE(test::printsInOrder(title, 0, typedPieces(c.sheet), false, font));
            }
        }
        {
            SCOPED_TRACE("the laboratory name in the page header");
            const QStringList alone = paintedAlone(texts, printed(c.lab));
            ASSERT_FALSE(alone.isEmpty());
            EXPECT_TRUE(readsAsTyped(alone.front(), c.lab, font)) << alone.front().toStdString();
        }
        for (const QString &typed : {c.recorder, c.action}) {
            SCOPED_TRACE("a cell of the corrective-action and raw tables");
            const QStringList alone = paintedAlone(texts, printed(typed));
            EXPECT_GE(alone.size(), 2) << typed.toStdString();  // the corrective table and the raw table
            for (const QString &shown : alone)
                EXPECT_TRUE(readsAsTyped(shown, typed, font)) << shown.toStdString();
        }
    }
}

} // namespace
} // namespace qc
