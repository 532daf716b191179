// Cost of the validation charts, which a tab rebuilds on every keystroke: building the model
// (ranges, ticks, labels) and painting it, at a few hundred to a few thousand points.
//   QT_QPA_PLATFORM=offscreen bench_validation_charts [--benchmark_filter=...]

#include "bench_main.h"
#include "app/qc_app.h"
#include "features/validation/validation_calc.h"
#include "features/validation/charts/validation_chart_canvas.h"
#include "features/validation/charts/validation_chart_model.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <random>

using namespace qc;

namespace {

QList<LinearityPoint> linearityPoints(int n)
{
    std::mt19937_64 gen(7);
    std::normal_distribution<double> noise(0.0, 4.0);
    QList<LinearityPoint> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double volume = 400.0 * i / std::max(1, n - 1);
        const double expected = (volume * 500 + (400 - volume) * 40) / 400;
        points.append(ValidationCalc::linearityPoint(500, volume, 2, 40, expected + noise(gen), 8, 400));
    }
    return points;
}

void BM_LinearityModel(benchmark::State &state)
{
    const QList<LinearityPoint> points = linearityPoints(int(state.range(0)));
    for (auto _ : state) {
        ValidationChartModel m = ValidationChartModel::linearity(points);
        benchmark::DoNotOptimize(m.xLabels());
        benchmark::DoNotOptimize(m.yLabels());
    }
}

// Paints the chart into an image of a wide tab's size, once per iteration.
void paintLoop(benchmark::State &state, ValidationChartModel model)
{
    ValidationChartCanvas canvas(std::move(model));
    canvas.resize(1000, ValidationChartModel::kHeight);
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        canvas.render(&image);
        benchmark::ClobberMemory();
    }
}

void BM_LinearityPaint(benchmark::State &state)
{
    paintLoop(state, ValidationChartModel::linearity(linearityPoints(int(state.range(0)))));
}

void BM_ElisaPaint(benchmark::State &state)
{
    // Recoveries scattered around 100 % (factors repeat so that they stay above 0).
    std::mt19937_64 gen(11);
    std::normal_distribution<double> noise(1.0, 0.05);
    QList<double> means, factors;
    for (int i = 0; i < state.range(0); ++i) {
        const double factor = 1.0 / std::pow(2.0, i % 40);
        factors.append(factor);
        means.append(i == 0 ? 100.0 : 100.0 * factor * noise(gen));
    }
    paintLoop(state, ValidationChartModel::elisa(ValidationCalc::elisaLinearity(means, factors)));
}

} // namespace

BENCHMARK(BM_LinearityModel)->Arg(200)->Arg(2'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearityPaint)->Arg(200)->Arg(2'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElisaPaint)->Arg(20)->Arg(2'000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return qc::bench::runWithApplication(argc, argv);
}
