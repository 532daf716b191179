// Cost of what the analyte panel draws and lists for a long series, each beside its bare
// reference where the figure has one (a plain drawPolyline of the same points):
//   bench_biochem_screens [--benchmark_filter=...]
// Widgets run on the offscreen platform; a paint is a render into an image of the panel's size.
// On a series database (bench/series_database.h, 10,000 to 1,000,000 stored results): one result
// added from the panel of the biochemistry page, until the panel shows it and the page's flags
// are up to date, beside one committed INSERT of a result on the same file.

#include "bench_main.h"
#include "series_database.h"
#include "app/qc_app.h"
#include "core/database/installation.h"
#include "core/widgets/widget_pieces.h"
#include "features/auth/session_controller.h"
#include "features/biochemistry/biochem_page.h"
#include "features/biochemistry/panel/analyte_detail_panel.h"
#include "features/biochemistry/panel/entry_list_view.h"
#include "features/biochemistry/chart/lj_chart.h"
#include "features/biochemistry/chart/lj_chart_canvas.h"
#include "support/biochem_fixture.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>

using namespace qc;
using namespace qc::test;

namespace {

double residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 : 0;
}

// An evaluated series of n results against mean 100 and SD 2, without a database.
AnalyteQc makeSeries(int n)
{
    std::mt19937_64 gen(7);
    std::normal_distribution<double> value(100.0, 2.0);
    std::bernoulli_distribution excluded(0.02);
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i) {
        Entry e;
        e.id = i + 1;
        e.value = value(gen);
        e.enteredAt = 1'600'000'000'000 + qint64(i) * 3'600'000;
        e.isRejected = excluded(gen);
        e.recordedBy = QStringLiteral("مدیر سیستم");
        entries.push_back(e);
    }
    LotProfile p;
    p.id = 1;
    p.mean = 100.0;
    p.sd = 2.0;
    p.isManual = true;
    Analyte a;
    a.id = 1;
    a.name = QStringLiteral("Glucose");
    return BiochemService::buildQc(a, p, entries);
}

constexpr int kWidth = 820, kHeight = LjChartModel::kChartHeight;

void BM_PaintChart(benchmark::State &state)
{
    LeveyJenningsChart chart;
    chart.resize(kWidth, 400);
    chart.setQc(makeSeries(int(state.range(0))));
    LjChartCanvas *canvas = chart.canvas();
    canvas->resize(kWidth, kHeight);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        canvas->render(&image);
    }
}

// A chart made, handed the series and painted once: what opening an analyte draws first.
void BM_FirstPaintChart(benchmark::State &state)
{
    const AnalyteQc qc = makeSeries(int(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        LeveyJenningsChart chart;
        chart.resize(kWidth, 400);
        chart.setQc(qc);
        LjChartCanvas *canvas = chart.canvas();
        canvas->resize(kWidth, kHeight);
        image.fill(Qt::white);
        canvas->render(&image);
    }
}

// Reference: one antialiased polyline through the same points, nothing else.
void BM_BareDrawPolyline(benchmark::State &state)
{
    const AnalyteQc qc = makeSeries(int(state.range(0)));
    const LjChartModel model = LjChartModel::fromQc(qc);
    const QRectF plot(10, 10, kWidth - 20, kHeight - 30);
    QPolygonF line;
    for (int i : model.includedSeries())
        line << model.pointPosition(i, plot);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x25, 0x63, 0xEB), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(line);
    }
}

// "Show all": the list takes every result, lays them out and paints what a window shows.
void BM_ShowAllResults(benchmark::State &state)
{
    const AnalyteQc qc = makeSeries(int(state.range(0)));
    QImage image(kWidth, 900, QImage::Format_ARGB32_Premultiplied);
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<EntryListView>();
        list->resize(kWidth, 100);
        list->model()->setSeries(qc.points, 30, QStringLiteral("mg/dL"));
        const double before = residentBytes();
        state.ResumeTiming();
        list->model()->setSeries(qc.points, int(qc.points.size()), QStringLiteral("mg/dL"));
        list->render(&image, QPoint(), QRegion(0, 0, kWidth, 900));
        state.PauseTiming();
        grown = residentBytes() - before;
        list.reset();
        state.ResumeTiming();
    }
    state.counters["MB_more"] = grown / 1e6;
}

// From the press of Enter in the panel to the new point drawn, on a stored series of n results.
void BM_AddInPanel(benchmark::State &state)
{
    BiochemFixture f;
    f.signInAdmin();
    const qint64 material = f.makeMaterial();
    const ControlLot lot = f.makeLot(material);
    const Analyte analyte = f.makeAnalyte(material);
    f.manualProfile(lot, analyte);
    const int n = int(state.range(0));
    f.database.sync([&](sqlite::Connection &c) {
        bench::insertSeries(c, lot.id, analyte.id, n, 42, 1'600'000'000'000, 3'600'000, 0);
    });
    QScrollArea window;
    window.setWidgetResizable(true);
    window.resize(1100, 900);
    auto *panel = new AnalyteDetail(lot, analyte, [] {});
    window.setWidget(panel);
    window.show();
    waitUntil([&] { return !panel->state().loading && panel->state().recorder.has_value(); }, 600000);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    double value = 99.5;
    for (auto _ : state) {
        const qsizetype before = panel->state().qc->points.size();
        panel->valueField()->setText(QString::number(value));
        startDetached(panel->state().addEntry());
        waitUntil([&] { return !panel->state().saving && panel->state().qc->points.size() > before; }, 60000);
        window.render(&image);
        value = value > 100.5 ? 99.5 : value + 0.2;
    }
}

// Enter in the panel of the page: the preview, the store with its judgement, the panel's series
// extended, and the page's flags of the analyte brought up to date (from what the add read).
void addFromPage(benchmark::State &state, bool painted)
{
    bench::SeriesDatabase &d = bench::seriesDatabase(int(state.range(0)));
    BiochemPage page;
    page.resize(1280, 820);
    page.show();
    bench::settle([&] { return !page.state().materials.empty(); });
    runSync(page.state().selectMaterial(page.state().materials.front()));
    bench::settle([&] {
        AnalyteDetail *detail = page.detail();
        return detail && !detail->state().loading && detail->state().recorder.has_value() &&
               page.state().status.count(d.analyte.id);
    });
    AnalyteDetailState &panel = page.detail()->state();
    if (!painted)
        page.setUpdatesEnabled(false);
    double value = 99.5;
    for (auto _ : state) {
        const qsizetype before = panel.qc->points.size();
        page.detail()->valueField()->setText(QString::number(value));
        startDetached(panel.addEntry());
        bench::settle([&] {
            if (panel.saving || panel.qc->points.size() == before)
                return false;
            const auto flags = page.state().status.find(d.analyte.id);
            return flags != page.state().status.end() && flags->second.n == panel.qc->stats.n;
        });
        value = value > 100.5 ? 99.5 : value + 0.2;
    }
}

void BM_AddFromPage(benchmark::State &state)
{
    addFromPage(state, true);
}

// The same add with the page's painting held back: the add's own work (the store, the judgement,
// the panel and the page brought up to date), beside the committed INSERT. The paint that follows
// is BM_PaintChart's figure and a plan of the longer series (BM_FirstPaintChart less a paint).
void BM_AddFromPageUnpainted(benchmark::State &state)
{
    addFromPage(state, false);
}

// Reference: one result stored by one committed INSERT through the database worker (into another
// analyte, so that the series stays as the other benchmark found it).
void BM_CommittedInsert(benchmark::State &state)
{
    bench::SeriesDatabase &d = bench::seriesDatabase(int(state.range(0)));
    ControlsRepository &repo = d.registry().get<ControlsRepository>();
    const qint64 other = runSync(repo.createAnalyte(d.materialId, QStringLiteral("Other %1").arg(clock::nowMs()),
                                                    std::nullopt));
    const qint64 lot = d.lot.id;
    qint64 at = clock::nowMs();
    for (auto _ : state) {
        ++at;
        runSync(d.db().run([&](sqlite::Connection &c) {
            sqlite::Transaction tx(c);
            c.execute(QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at, is_rejected, "
                                     "recorded_by) VALUES(?, ?, ?, ?, 0, 'Bench')"),
                      {lot, other, 100.0, at});
            tx.commit();
        }));
    }
}

} // namespace

BENCHMARK(BM_PaintChart)->Arg(300)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaintChart)->Arg(300)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDrawPolyline)->Arg(300)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowAllResults)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddInPanel)->Arg(10'000)->Arg(100'000)->Iterations(10)->Unit(benchmark::kMillisecond);
// Each size's pair side by side: the series database of a size is made (or copied) once.
BENCHMARK(BM_AddFromPage)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFromPageUnpainted)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommittedInsert)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFromPage)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFromPageUnpainted)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommittedInsert)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFromPage)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFromPageUnpainted)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommittedInsert)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return qc::bench::runWithApplication(argc, argv);
}
