// Cost of one keystroke in a validation tool whose data field holds 2,000 values: the tool reads
// its inputs again, brings its results and chart up to date, and the events that follow (layout,
// deferred deletes, painting) are processed. Beside it the bare reference: a plain text field
// with the same text taking the same keystroke.
//   QT_QPA_PLATFORM=offscreen bench_validation_keystroke [--benchmark_filter=...]

#include "bench_main.h"
#include "core/widgets/text_field.h"
#include "features/validation/tools/bias_te_sigma_tab.h"
#include "features/validation/tools/cell_lin_tab.h"
#include "features/validation/tools/elisa_tab.h"
#include "features/validation/tools/linearity_tab.h"
#include "features/validation/tools/regression_tab.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/tool_pieces.h"
#include "features/validation/tools/ttest_tab.h"
#include "support/ui_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <type_traits>

using namespace qc;

namespace {

constexpr int kValues = 2'000;

// Lines of `perLine` numbers around `centre`, kValues numbers in all.
QString lines(int perLine, const std::function<QString(int line, std::mt19937 &gen)> &line)
{
    std::mt19937 gen(7);
    QString text;
    for (int i = 0; i < kValues / perLine; ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += line(i, gen);
    }
    return text;
}

QString number(double v, int decimals = 2) { return QString::number(v, 'f', decimals); }

QString linearityText()
{
    return lines(2, [](int i, std::mt19937 &gen) {
        std::normal_distribution<double> noise(0.0, 4.0);
        const double volume = 400.0 * i / (kValues / 2 - 1);
        const double expected = (volume * 500 + (400 - volume) * 40) / 400;
        return number(volume) + QLatin1Char(' ') + number(expected + noise(gen));
    });
}

QString cellLinText()
{
    return lines(2, [](int i, std::mt19937 &gen) {
        std::normal_distribution<double> noise(0.0, 0.1);
        const double level = 0.1 + 25.0 * i / (kValues / 2 - 1);
        return number(level + noise(gen)) + QLatin1Char(' ') + number(level + noise(gen));
    });
}

QString pairsText()
{
    return lines(2, [](int i, std::mt19937 &gen) {
        std::normal_distribution<double> noise(0.0, 1.5);
        const double x = 50.0 + 0.1 * i;
        return number(x) + QLatin1Char(' ') + number(x * 1.01 + noise(gen));
    });
}

QString replicatesText()
{
    return lines(10, [](int, std::mt19937 &gen) {
        std::normal_distribution<double> value(26.0, 0.4);
        QStringList parts;
        for (int k = 0; k < 10; ++k)
            parts << number(value(gen));
        return parts.join(QLatin1Char(' '));
    });
}

// Serial 1:2 dilutions: each mean about half the one before, recoveries near 100 %. The longest
// series whose every mean the program carries: 50 halvings from 10^6 stay above 10^-9, so the
// whole table is shown.
QString dilutionsText()
{
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(1.0, 0.03);
    QStringList text;
    for (int i = 0; i < 50; ++i)
        text << QString::number(1e6 * std::ldexp(1.0, -i) * noise(gen), 'g', 6);
    return text.join(QLatin1Char('\n'));
}

// Typing a digit at the end of the edit and taking it away again keeps the tool the same size.
template <typename Edit>
void typeLoop(benchmark::State &state, Edit *edit)
{
    edit->setFocus();
    if constexpr (std::is_same_v<Edit, QLineEdit>)
        edit->end(false);
    else
        edit->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    bool add = true;
    for (auto _ : state) {
        QTest::keyClick(edit, add ? Qt::Key_5 : Qt::Key_Backspace, Qt::NoModifier);
        add = !add;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A tool tab shown at a wide window's size over a fixture of its own.
template <typename Tab>
struct ShownTab {
    test::UiFixture ui;
    Tab tab;
    ShownTab()
    {
        tab.resize(1100, 780);
        tab.show();
    }
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A tool tab with its data field filled, typed into at the end.
template <typename Tab>
void toolKeystroke(benchmark::State &state, const std::function<DataField *(Tab &)> &field, const QString &text)
{
    ShownTab<Tab> shown;
    field(shown.tab)->setText(text);
    shown.settle();
    // A tool that shows nothing of the data (values out of its range) would time nothing.
    if (!shown.tab.column()->resultsPart()->isVisible()) {
        state.SkipWithError("the tool shows no results for the data");
        return;
    }
    typeLoop(state, field(shown.tab)->edit());
}

// The bare reference: the same text in a plain multi-line field.
void BM_BarePlainTextKeystroke(benchmark::State &state)
{
    static const QList<QString> texts{linearityText(), dilutionsText(), replicatesText()};
    QPlainTextEdit edit;
    edit.resize(1000, 200);
    edit.setPlainText(texts[state.range(0)]);
    edit.show();
    typeLoop(state, &edit);
}

void BM_LinearityKeystroke(benchmark::State &state)
{
    toolKeystroke<LinearityTab>(state, [](LinearityTab &t) { return t.state().dataController(); }, linearityText());
}

// A parameter field's keystroke changes every row of the results.
void BM_LinearityParameterKeystroke(benchmark::State &state)
{
    ShownTab<LinearityTab> shown;
    shown.tab.state().dataController()->setText(linearityText());
    shown.settle();
    typeLoop(state, shown.tab.state().cvController()->edit());
}

// The other parameter fields of linearity, by range: TEa%, the total volume, the high and the low
// concentration (the last three change the expected value of every level, not only its verdict).
void BM_LinearityOtherParameterKeystroke(benchmark::State &state)
{
    ShownTab<LinearityTab> shown;
    shown.tab.state().dataController()->setText(linearityText());
    shown.settle();
    LinearityTabState &s = shown.tab.state();
    const QList<TextField *> fields{s.teaController(), s.volumeController(), s.highController(), s.lowController()};
    typeLoop(state, fields[state.range(0)]->edit());
}

void BM_CellCounterKeystroke(benchmark::State &state)
{
    toolKeystroke<CellLinTab>(state, [](CellLinTab &t) { return t.state().dataController(); }, cellLinText());
}

// The cell counter's parameters, by range: the first and last tube's reference, the allowed bias.
void BM_CellCounterParameterKeystroke(benchmark::State &state)
{
    ShownTab<CellLinTab> shown;
    shown.tab.state().dataController()->setText(cellLinText());
    shown.settle();
    CellLinTabState &s = shown.tab.state();
    const QList<TextField *> fields{s.ref1Controller(), s.refLastController(), s.biasController()};
    typeLoop(state, fields[state.range(0)]->edit());
}

void BM_ElisaKeystroke(benchmark::State &state)
{
    toolKeystroke<ElisaTab>(state, [](ElisaTab &t) { return t.state().linController(); }, dilutionsText());
}

// ELISA's precision part while both of its data fields hold 2,000 values, by range: the allowed
// CVa (its cut-off for the precision verdict), then the replicates field.
void BM_ElisaPrecisionKeystroke(benchmark::State &state)
{
    ShownTab<ElisaTab> shown;
    shown.tab.state().linController()->setText(dilutionsText());
    shown.tab.state().precController()->setText(replicatesText());
    shown.settle();
    if (state.range(0) == 0)
        typeLoop(state, shown.tab.state().cvaController()->edit());
    else
        typeLoop(state, shown.tab.state().precController()->edit());
}

void BM_RegressionKeystroke(benchmark::State &state)
{
    toolKeystroke<RegressionTab>(state, [](RegressionTab &t) { return t.state().dataController(); }, pairsText());
}

// Regression's parameters over 2,000 pairs, by range: the decision levels, the allowed error.
void BM_RegressionParameterKeystroke(benchmark::State &state)
{
    ShownTab<RegressionTab> shown;
    shown.tab.state().dataController()->setText(pairsText());
    shown.settle();
    RegressionTabState &s = shown.tab.state();
    const QList<TextField *> fields{s.levelsController(), s.errController()};
    typeLoop(state, fields[state.range(0)]->edit());
}

void BM_RepeatabilityKeystroke(benchmark::State &state)
{
    toolKeystroke<RepeatabilityTab>(state, [](RepeatabilityTab &t) { return t.state().dataController(); },
                                    replicatesText());
}

// Repeatability's allowed CV over 2,000 values.
void BM_RepeatabilityCvKeystroke(benchmark::State &state)
{
    ShownTab<RepeatabilityTab> shown;
    shown.tab.state().dataController()->setText(replicatesText());
    shown.settle();
    typeLoop(state, shown.tab.state().cvController()->edit());
}

void BM_TTestKeystroke(benchmark::State &state)
{
    toolKeystroke<TTestTab>(state, [](TTestTab &t) { return t.state().dataController(); }, pairsText());
}

// 400 rows of five fields (2,000 values), typed into in the last row.
void biasTeSigmaKeystroke(benchmark::State &state, QPointer<TextField> InputRow::*field)
{
    ShownTab<BiasTeSigmaTab> shown;
    OrderedJson rows = OrderedJson::array();
    std::mt19937 gen(7);
    std::normal_distribution<double> value(100.0, 2.0);
    for (int i = 0; i < kValues / 5; ++i)
        rows.push_back({{"name", "Test " + std::to_string(i + 1)},
                        {"lab", number(value(gen)).toStdString()},
                        {"group", "100"},
                        {"cv", "2"},
                        {"tea", "10"}});
    shown.tab.state().applyPayload(OrderedJson{{"rows", rows}});
    shown.settle();
    typeLoop(state, (shown.tab.state().rows().last().get()->*field)->edit());
}

// The keystroke goes into the last row's result.
void BM_BiasTeSigmaKeystroke(benchmark::State &state)
{
    biasTeSigmaKeystroke(state, &InputRow::lab);
}

// The last row's TEa%, which changes that row's verdicts.
void BM_BiasTeSigmaTeaKeystroke(benchmark::State &state)
{
    biasTeSigmaKeystroke(state, &InputRow::tea);
}

} // namespace

BENCHMARK(BM_BarePlainTextKeystroke)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearityKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearityParameterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellCounterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElisaKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegressionKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatabilityKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TTestKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BiasTeSigmaKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearityOtherParameterKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellCounterParameterKeystroke)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElisaPrecisionKeystroke)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegressionParameterKeystroke)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatabilityCvKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BiasTeSigmaTeaKeystroke)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return qc::bench::runWithApplication(argc, argv);
}
