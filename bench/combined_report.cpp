// Building the combined report: 20 analytes of one lot with 500 results each (a few rule hits,
// one in ten with a corrective action), read from a real database file and evaluated in set-up,
// and five hematology sheets; every option on but "only valid". Counts the process's CPU time,
// since the document is built on a worker thread. Beside it the bare reference: the same charts
// and one plain text line per result, painted straight onto a PDF writer.
//   bench_combined_report
#include "bench_main.h"
#include "app/qc_app.h"
#include "core/database/installation.h"
#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_fonts.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "features/reports/report_service.h"
#include "support/pdf_fixture.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <benchmark/benchmark.h>

#include <random>

using namespace qc;
using qc::test::runSync;

namespace {

// Builds a temporary database with one material, one lot and 20 analytes of 500 results each, then
// evaluates every analyte once into items; everything here is set-up, never timed.
struct Lot {
    test::TempDatabase tdb;
    ControlsRepository repo{tdb.db()};
    BiochemService svc{repo};
    QList<BiochemReportItem> items;

    Lot()
    {
        const qint64 material = runSync(repo.createMaterial(QStringLiteral("سرم کنترل"), std::nullopt, QStringLiteral("1")));
        const qint64 lotId = runSync(repo.createLot(material, QStringLiteral("L-100"), qint64(0)));
        std::vector<qint64> analyteIds;
        for (int a = 0; a < 20; ++a)
            analyteIds.push_back(runSync(repo.createAnalyte(material, QStringLiteral("Test %1").arg(a), 5.0)));
        // All 10,000 rows go in under one BEGIN IMMEDIATE transaction, so the file is committed
        // once rather than once per row.
        tdb.sync([&](sqlite::Connection &c) {
            sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
            // A fixed seed gives every run the same values, so report sizes and page counts
            // compare across runs.
            std::mt19937_64 gen(7);
            std::normal_distribution<double> value(100.0, 2.0);
            sqlite::Statement insert(c, QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at, "
                                                       "is_rejected, recorded_by, corrective_action) VALUES(?, ?, ?, ?, ?, ?, ?)"));
            for (qint64 analyteId : analyteIds) {
                for (int i = 0; i < 500; ++i) {
                    // Per analyte this puts 107.5 at i = 50, 147, 244, 341 and 438, five values
                    // each, in place of a drawn one.
                    const double v = i % 97 == 50 ? 107.5 : value(gen);  // a few 1:3s hits
                    insert.reset();
                    // Results are an hour apart. Those with i % 53 == 7 (i = 7, 60, 113, …) are
                    // stored as rejected. Those with i % 10 == 3 (50 of the 500) carry a
                    // corrective action text; the rest store NULL.
                    insert.bindAll({lotId, analyteId, v, 1'600'000'000'000 + qint64(i) * 3'600'000, i % 53 == 7 ? 1 : 0,
                                    QStringLiteral("مریم کاظمی"),
                                    i % 10 == 3 ? QVariant(QStringLiteral("تکرار آزمایش با سرم تازه")) : QVariant()});
                    insert.step();
                }
            }
            tx.commit();
        });
        // The lot just created is read back, so its optional is dereferenced without a check.
        const ControlLot lot = *runSync(repo.lotById(lotId));
        // The material is filled by hand with the same name and level it was created with, since
        // only its id came back.
        ControlMaterial mat;
        mat.id = material;
        mat.name = QStringLiteral("سرم کنترل");
        mat.level = QStringLiteral("1");
        // Each analyte's series is evaluated once here, in the order repo.analytes returns, and
        // that order is the order of the report.
        for (const Analyte &a : runSync(repo.analytes(material)))
            items.append(BiochemReportItem{mat, lot, runSync(svc.evaluate(lot, a, false))});
    }
};

// The static is built on first use and then shared by both benchmarks, which keeps the slow set-up
// to a single run and gives both the same items.
Lot &sharedLot()
{
    static Lot lot;
    return lot;
}

// Each sheet's summary repeats one parsed object under each of the eight blood-count keys. The
// last sheet has no date (std::nullopt).
QList<HemaReportItem> sheets()
{
    const auto summary = [](const char *keys) {
        nlohmann::ordered_json s = nlohmann::ordered_json::object();
        for (const char *p : {"WBC", "RBC", "HGB", "HCT", "MCV", "MCH", "MCHC", "PLT"})
            s[p] = nlohmann::ordered_json::parse(keys);
        return s;
    };
    return {
        {QStringLiteral("tbritin5"), QStringLiteral("T-Brittin 5"), 1'700'000'000'000, summary(R"({"meanD": 0.4, "sd": 0.2, "tn": 1.9, "pass": true})")},
        {QStringLiteral("tbritin10"), QStringLiteral("T-Brittin 10"), 1'700'000'000'000, summary(R"({"meanD": 0.9, "sd": 0.2, "tn": 3.1, "pass": false})")},
        {QStringLiteral("replicate"), QStringLiteral("Replicate CBC"), 1'700'000'000'000, summary(R"({"n": 12, "mean": 5.1, "sd": 0.1, "cv": 2.0, "pass": true})")},
        {QStringLiteral("duplicate"), QStringLiteral("Duplicate CBC"), 1'700'000'000'000, summary(R"({"sd": 0.1, "twoSd": 0.2, "pass": true})")},
        {QStringLiteral("replicate"), QStringLiteral("Replicate CBC 2"), std::nullopt, summary(R"({"n": 25, "mean": 5.1, "sd": 0.4, "cv": 8.0, "pass": false})")},
    };
}

void BM_CombinedReport(benchmark::State &state)
{
    Lot &lot = sharedLot();
    const QList<HemaReportItem> hema = sheets();
    ReportOptions options;  // everything on but "only valid"
    qint64 size = 0;
    int pages = 0;
    for (auto _ : state) {
        // A fresh service for each iteration, so no build can reuse anything from the one before.
        ReportService service;
        const QByteArray bytes = runSync(service.buildCombinedReport(lot.items, hema, QStringLiteral("آزمایشگاه مرکزی"), options));
        size = bytes.size();
        // Loading the PDF to count its pages stays outside the timing.
        state.PauseTiming();
        // The QBuffer is handed a pointer to the array it reads, which the const bytes cannot
        // give, so it gets a copy.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument doc;
        doc.load(&buffer);
        pages = doc.pageCount();
        state.ResumeTiming();
    }
    // Both counters hold the last iteration's figures.
    state.counters["bytes"] = double(size);
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_CombinedReport)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

// What the report can cost at least: each analyte's chart as the report draws it, then one line
// of text per result holding the cells of its raw-data row, on A4 pages with the same margins.
QByteArray bareReference(const QList<BiochemReportItem> &items, const PdfFonts &fonts)
{
    // An A4 page in points.
    const QSizeF pageSize(595.28, 841.89);
    const double margin = 28;
    test::PdfBytesWriter out(pageSize);
    QPdfWriter &writer = out.writer;
    QPainter painter(&writer);
    const PdfMetrics metrics(&writer);
    PdfPainterCanvas canvas(painter, metrics);
    // The height a block may use is the page less its top and bottom margins.
    const PdfContext context{metrics, fonts, pageSize.height() - 2 * margin};
    const QFont font = fonts.font(8.5);
    const double lineHeight = metrics.lineHeight(font);
    // Positions here are kept in points; multiplying by k turns them into the writer's device
    // units before drawText.
    const double k = metrics.scale();
    const double width = pageSize.width() - 2 * margin;
    const double bottom = pageSize.height() - margin;
    double y = margin;
    // Starts a page when a block of height h would pass the bottom margin. With bottom = 841.89 −
    // 28 = 813.89, y = 805 and h = 10 give 815 > 813.89, so a new page begins and y goes back to
    // 28.
    const auto room = [&](double h) {
        if (y + h > bottom) {
            writer.newPage();
            y = margin;
        }
    };
    for (const BiochemReportItem &item : items) {
        // Only the first block of the chart is laid out and painted.
        PdfBlocks chart = ReportService::ljChart(item.qc, fonts.font(10));
        chart.front()->layout(context, width);
        room(chart.front()->height());
        chart.front()->paint(canvas, QPointF(margin, y));
        y += chart.front()->height();
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int i = 0; i < item.qc.points.size(); ++i) {
            const EvaluatedPoint &p = item.qc.points.at(i);
            // The cells are joined by two spaces. Newlines in the verdict become spaces so each
            // result stays on one line. A missing recorder gives an empty cell and a missing
            // action gives "-".
            const QString line = QStringList{QString::number(i + 1), JalaliUtils::formatDate(p.entry.enteredAt),
                                             Numbers::fixed(p.entry.value, 2), Numbers::fixed(p.z, 2),
                                             ReportService::pdfVerdict(p.result).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                             p.entry.recordedBy.value_or(QString()),
                                             p.entry.correctiveAction.value_or(QStringLiteral("-"))}
                                     .join(QStringLiteral("  "));
            room(lineHeight);
            // The baseline sits at 0.8 of the line height below the line's top.
            painter.drawText(QPointF(margin, y + lineHeight * 0.8) * k, line);
            y += lineHeight;
        }
    }
    // Ending the painter finishes the PDF before its bytes are read.
    painter.end();
    return out.bytes;
}

// Fonts are loaded once, outside the loop, so only the drawing is counted.
void BM_CombinedReportBareReference(benchmark::State &state)
{
    const Lot &lot = sharedLot();
    const PdfFonts fonts = PdfFonts::load();
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = bareReference(lot.items, fonts);
        size = bytes.size();
        // Keeps the compiler from discarding the built bytes.
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_CombinedReportBareReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

} // namespace

// Runs the benchmarks inside the shared offscreen application.
int main(int argc, char **argv)
{
    return qc::bench::runWithApplication(argc, argv);
}
