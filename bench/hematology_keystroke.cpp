// Cost of one keystroke in a CBC worksheet whose every field holds 200 numbers: the field's
// message, its parameter's result line and the advice are brought up to date, and the events
// that follow (layout, painting) are processed.
//   QT_QPA_PLATFORM=offscreen bench_hematology_keystroke [--benchmark_filter=...]

#include "bench_main.h"
#include "app/qc_app.h"
#include "core/database/installation.h"
#include "core/widgets/text_field.h"
#include "features/hematology/hema_test_types.h"
#include "features/hematology/worksheet_tab.h"
#include "support/ui_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>

using namespace qc;

namespace {

QString numbers(std::mt19937 &gen, int count)
{
    std::normal_distribution<double> value(7.2, 0.3);
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QString::number(value(gen), 'f', 2);
    }
    return text;
}

void keystroke(benchmark::State &state, const std::function<WorksheetTab *()> &make)
{
    test::UiFixture ui;
    std::unique_ptr<WorksheetTab> tab(make());
    tab->resize(1000, 800);
    tab->show();
    std::mt19937 gen(7);
    for (std::size_t i = 0; i < cbcParams.size(); ++i) {
        tab->field(i, 0)->setText(numbers(gen, 200));
        // The replicate limit stays a single number.
        if (!tab->state().field(1).numeric)
            tab->field(i, 1)->setText(numbers(gen, 200));
    }
    test::waitUntil([&] { return tab->historyLoaded(); });
    QLineEdit *edit = tab->field(3, 0)->edit();
    edit->setFocus();
    edit->end(false);
    bool add = true;
    for (auto _ : state) {
        // Typing a digit and taking it away again keeps the sheet the same size.
        if (add)
            QTest::keyClick(edit, '5');
        else
            QTest::keyClick(edit, Qt::Key_Backspace);
        add = !add;
        QCoreApplication::processEvents();
    }
}

void BM_TBrittinKeystroke(benchmark::State &state)
{
    keystroke(state, [] { return new TBrittinTab(TBrittinConfig::fiveSamples(), hemaTestType::tBrittin5); });
}

void BM_ReplicateKeystroke(benchmark::State &state)
{
    keystroke(state, [] { return new ReplicateCbcTab; });
}

void BM_DuplicateKeystroke(benchmark::State &state)
{
    keystroke(state, [] { return new DuplicateCbcTab; });
}

} // namespace

BENCHMARK(BM_TBrittinKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplicateKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateKeystroke)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return qc::bench::runWithApplication(argc, argv);
}
