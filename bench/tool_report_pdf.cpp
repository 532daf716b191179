// Cost of one validation tool report whose table has 1,000 rows, to PDF bytes.
//   bench_tool_report_pdf [--benchmark_filter=...]

#include "bench_main.h"
#include "features/validation/report/tool_report_pdf.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace qc;

namespace {

// Builds the input once, outside the timing. It has one five-column table of 1,000 rows, two
// parameters, two results and one note, so every iteration formats identical data.
ToolReport thousandRows()
{
    ToolReport r;
    r.title = QStringLiteral("رگرسیون — مقایسه‌ی روش (X مرجع / Y آزمون)");
    r.headline = QStringLiteral("r=0.9997 • Slope=1.006");
    r.accepted = true;
    r.params = {{QStringLiteral("TEa%"), QStringLiteral("8")}, {QStringLiteral("سطح تصمیم"), QStringLiteral("126")}};
    r.results = {{QStringLiteral("Slope"), QStringLiteral("1.006")}, {QStringLiteral("r"), QStringLiteral("0.9997")}};
    ReportTable table{QStringLiteral("داده‌ها"), {QStringLiteral("#"), QStringLiteral("X"), QStringLiteral("Y"),
                                                QStringLiteral("اختلاف"), QStringLiteral("وضعیت")}, {}};
    // Row i holds X = 1.25i, Y = 1.27i and a difference of 0.02i, each to two decimals. For i =
    // 1000 that gives 1250.00, 1270.00 and 20.00, so the widest cells sit at the end of the table.
    for (int i = 1; i <= 1000; ++i)
        table.rows << QStringList{QString::number(i), QString::number(i * 1.25, 'f', 2), QString::number(i * 1.27, 'f', 2),
                                  QString::number(i * 0.02, 'f', 2), QStringLiteral("قابل قبول")};
    r.tables = {table};
    r.notes = {QStringLiteral("نمونه‌ها در یک روز اندازه‌گیری شده‌اند.")};
    return r;
}

void BM_ThousandRowReport(benchmark::State &state)
{
    const ToolReport report = thousandRows();
    // Fonts are loaded before the timed loop, so their cost is counted in no iteration.
    ToolReportPdf::loadFonts();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = ToolReportPdf::buildNow(report, QStringLiteral("مدیر سیستم"), std::nullopt,
                                                         QStringLiteral("آزمایشگاه"), QStringLiteral("Glucose"));
        // Only the last iteration's size is kept, and it is reported as the "bytes" counter.
        size = bytes.size();
        // Marks the buffer as used, so the build whose result is otherwise unread cannot be
        // dropped.
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(size);
}
// Five fixed iterations, reported in milliseconds and measured as CPU time of the whole process,
// so work done on other threads counts as well.
BENCHMARK(BM_ThousandRowReport)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qc::bench::runWithApplication(argc, argv);
}
