// Turning a long table into PDF bytes: 10,000 rows of seven short mixed cells (about 370 pages).
#include "bench_main.h"
#include "app/qc_app.h"
#include "core/pdf/pdf_table.h"
#include "core/pdf/pdf_text.h"
#include "core/pdf/report_page_theme.h"

#include <QApplication>
#include <QBuffer>
#include <QPdfDocument>
#include <benchmark/benchmark.h>

namespace {

// Builds the table once, outside timing: a header row, then 10,000 body rows whose cells cycle
// with i. The date's day is i % 28 + 1, zero-padded to two digits; the value is 100 + (i % 50) *
// 0.37; Z is (i % 9 - 4) * 0.5. Every 17th row gets the second verdict and every 10th row the
// second action text. For example, i = 50 gives day 23, value 100.00, Z 0.50, the first verdict
// and the second action.
qc::PdfTableSpec longTable()
{
    qc::PdfTableSpec spec;
    spec.rows.append({"#", "تاریخ", "مقدار", "Z", "نتیجه", "ثبت\u200Cکننده", "اقدام اصلاحی"});
    for (int i = 1; i <= 10000; ++i) {
        spec.rows.append({QString::number(i), QStringLiteral("1403/02/%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                          QString::number(100 + (i % 50) * 0.37, 'f', 2), QString::number((i % 9 - 4) * 0.5, 'f', 2),
                          i % 17 ? QStringLiteral("قابل قبول") : QStringLiteral("هشدار"), QStringLiteral("مریم کاظمی"),
                          i % 10 ? QStringLiteral("-") : QStringLiteral("تکرار آزمایش")});
    }
    // The right-to-left conversion runs after every row is in, so the header and the body are
    // converted alike. Widths are keyed by logical column index and mapped over all 7 columns.
    spec.rows = qc::pdfRtlRows(spec.rows);
    spec.widths = qc::pdfRtlWidths({{0, 0.5}, {1, 1.2}, {2, 0.9}, {3, 0.7}, {4, 1.5}, {5, 1.3}, {6, 2.6}}, 7);
    spec.body = qc::PdfTextStyle{8.5, false, Qt::black, qc::PdfAlign::centre};
    spec.header = qc::PdfTextStyle{9, true, Qt::black, qc::PdfAlign::centre};
    spec.headerBackground = QColor(0xEE, 0xEE, 0xEE);
    return spec;
}

// Takes the bytes by value because QBuffer needs a non-const QByteArray. It loads the produced PDF
// back to count its pages, as a check on the output.
int pageCount(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    return doc.pageCount();
}

void BM_LongTableToBytes(benchmark::State &state)
{
    const qc::PdfTableSpec spec = longTable();
    const qc::PdfFonts fonts = qc::PdfFonts::load();
    qint64 size = 0;
    int pages = 0;
    // A fresh document each iteration, with fonts loaded once outside the loop, so layout and
    // serialisation are timed but font loading is not. The page count is read with timing paused.
    for (auto _ : state) {
        qc::PdfDocument doc(qc::reportPageTheme(QStringLiteral("آزمایشگاه مرکزی"), QStringLiteral("گزارش کنترل کیفیت — ")),
                            fonts);
        doc.add(qc::pdfTable(spec));
        const QByteArray bytes = doc.toBytes();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
        state.PauseTiming();
        pages = pageCount(bytes);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(size);
    state.counters["pages"] = double(pages);
}
// Three fixed iterations, since one run is long. Process CPU time counts work on every thread, not
// only the calling one.
BENCHMARK(BM_LongTableToBytes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qc::bench::runWithApplication(argc, argv);
}
