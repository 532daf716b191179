/*
 * Runs the biochemistry linearity tool, which builds mixes of a high pool and a low pool in a
 * fixed total volume. LinearityTabState owns the input fields and emits inputsChanged on every
 * edit. Its static calc turns the field texts into a LinearityResult, and the same function serves
 * the screen, the printed report and saved records. LinearityTab::refresh shows the field
 * messages, the points table and the chart from that result. reportFor rebuilds the result from
 * stored texts and gives a report only when the points are judged. payload and applyPayload carry
 * the six texts under fixed keys, and the two must use the same keys.
 */
#include "features/validation/tools/linearity_tab.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/text_field.h"
#include "core/widgets/widget_pieces.h"
#include "features/validation/tools/tool_pieces.h"
#include "features/validation/charts/validation_charts.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace qc {

namespace {

// The one message used when the total volume gives no value above zero, for cases where readParam
// did not refuse the text with its own message.
QString volumeMessage()
{
    return QStringLiteral("حجم کل باید عددی بزرگ‌تر از صفر باشد");
}

} // namespace

int LinearityResult::acceptedCount() const
{
    // Counts the points whose ok flag is set. Each point is counted on its own, so an accepted
    // point after a rejected one still counts. The report compares this count with the number of
    // points to tell whether the whole range is linear.
    return int(std::count_if(points.cbegin(), points.cend(), [](const LinearityPoint &p) { return p.ok; }));
}

LinearityTabState::LinearityTabState(QWidget *tab) : QObject(tab)
{
    // Each parameter field and the data field call this, so one signal covers every edit.
    // LinearityTab connects it to refresh.
    const auto changed = [this] { emit inputsChanged(); };
    m_high = numField(QStringLiteral("غلظت بالا"), changed, 120, tab);
    m_low = numField(QStringLiteral("غلظت پایین"), changed, 120, tab);
    m_volume = numField(QStringLiteral("حجم کل (µl)"), changed, 120, tab);
    m_cv = numField(QStringLiteral("Lab CV%"), changed, 100, tab);
    m_tea = numField(QStringLiteral("TEa%"), changed, 100, tab);
    // The object names let each field be found by name. They stay fixed even when the Persian
    // labels change.
    m_high->setObjectName(QStringLiteral("highField"));
    m_low->setObjectName(QStringLiteral("lowField"));
    m_volume->setObjectName(QStringLiteral("volumeField"));
    m_cv->setObjectName(QStringLiteral("cvField"));
    m_tea->setObjectName(QStringLiteral("teaField"));
    // Defaults that give a complete example, so the first refresh already has every parameter set.
    m_high->setText(QStringLiteral("500"));
    m_low->setText(QStringLiteral("40"));
    m_volume->setText(QStringLiteral("400"));
    m_cv->setText(QStringLiteral("2"));
    m_tea->setText(QStringLiteral("8"));
    m_data = new DataField(QStringLiteral("هر خط: حجم نمونه غلیظ و مقدار مشاهده‌شده"),
                           QStringLiteral("0 40\n50 97\n100 155 ..."), 5, tab);
    m_data->setObjectName(QStringLiteral("dataField"));
    connect(m_data, &DataField::changed, this, changed);
    // The records state is built last because it is given this object as its hooks, and by then
    // every field that payload and applyPayload touch exists.
    m_records = new SavableToolState(*this, tab);
}

QString LinearityTabState::reportTitle()
{
    return QStringLiteral("خطی‌بودن (Linearity) — بیوشیمی");
}

LinearityInputs LinearityTabState::inputs() const
{
    // The order must match the field order of LinearityInputs: high, low, volume, cv, tea, data.
    return {m_high->text(), m_low->text(), m_volume->text(), m_cv->text(), m_tea->text(), m_data->text()};
}

LinearityResult LinearityTabState::calc(const LinearityInputs &in)
{
    LinearityResult r;
    // An empty field counts as 0.
    const auto read = [](const QString &text, QString &message) {
        // The default of 0.0 is what an empty field reads as. A refused text still yields 0 here,
        // but its message is kept, and that message stops the points below.
        const ParamReading p = readParam(text, 0.0);
        message = p.message;
        return p.value.value_or(0.0);
    };
    const double high = read(in.high, r.highMessage);
    const double low = read(in.low, r.lowMessage);
    const double cv = read(in.cv, r.cvMessage);
    const double tea = read(in.tea, r.teaMessage);
    // Unlike the other parameters, the volume has no default, so an empty volume field gives no
    // value and counts as invalid.
    const ParamReading volumeRead = readParam(in.volume, std::nullopt);
    const std::optional<double> volume = volumeRead.value;
    r.volumeInvalid = !volume || *volume <= 0;
    // A message from readParam's own refusal comes first. Otherwise, no value, 0 or a negative
    // number such as -5 gets the generic volume message, and a valid volume gets none.
    r.volumeMessage = volumeRead.refused() ? volumeRead.message : r.volumeInvalid ? volumeMessage() : QString();

    // readPairs splits each line into a concentrated-sample volume (first) and an observed value
    // (second). The two lists run in parallel, and lines with fewer than two numbers are only
    // counted.
    const PairList pairs = readPairs(in.data);
    r.dropped = pairs.dropped;
    r.shortLines = pairs.shortLines;
    r.readWhole = pairs.whole();
    r.inputOutOfRange = !pairs.outOfRange.isEmpty();
    r.outOfRangePieces = pairs.outOfRange;
    // Without a total volume, or the pools and the CV, no mix has an expected value or a total
    // error: nothing is shown.
    if (r.volumeInvalid || !r.highMessage.isEmpty() || !r.lowMessage.isEmpty() || !r.cvMessage.isEmpty())
        return r;
    for (qsizetype i = 0; i < pairs.first.size(); ++i) {
        // Each point gets both pools, the CV, the TEa and the whole volume. The line's first
        // number is the volume of the concentrated sample.
        r.points << ValidationCalc::linearityPoint(high, pairs.first[i], cv, low, pairs.second[i], tea, *volume);
        // Kept beside the points so the report table can show each mix's volume. The two lists
        // keep the same index.
        r.volumes << pairs.first[i];
    }
    // Computed even when the points will not be judged. refresh shows it only when judged() holds.
    r.limit = ValidationCalc::upperLinearLimit(r.points);
    return r;
}

LinearityResult LinearityTabState::calc() const
{
    return calc(inputs());
}

std::optional<ToolReport> LinearityTabState::reportFor(const LinearityInputs &in)
{
    const LinearityResult r = calc(in);
    // A report needs points within range and a complete, judged input. Otherwise nothing can be
    // printed or saved as a report.
    if (!r.hasResults() || !r.judged())
        return std::nullopt;
    const int n = int(r.points.size());
    const int k = r.acceptedCount();
    // Example: 5 points with 5 accepted gives the "linear in the whole range" headline and
    // verdict. With 3 of 5 accepted, the wording states the limit and "3 of 5".
    const bool all = k == n;
    const QString limit = fixedNum(r.limit, 1);
    ToolReport report;
    report.title = reportTitle();
    report.headline = all ? QStringLiteral("خطی در کل بازه (تا %1)").arg(limit) : QStringLiteral("حد بالای خطی: %1").arg(limit);
    report.accepted = all;
    report.verdict = all ? QStringLiteral("همه‌ی نقاط قابل قبول‌اند؛ روش در کل بازه‌ی آزمون‌شده (تا %1) خطی است").arg(limit)
                         : QStringLiteral("حد بالای خطی‌بودن: %1 — %2 از %3 نقطه قابل قبول").arg(limit).arg(k).arg(n);
    // The parameters are printed as typed, only trimmed, not as the numbers calc read from them.
    report.params = {{QStringLiteral("غلظت بالا"), in.high.trimmed()},
                     {QStringLiteral("غلظت پایین"), in.low.trimmed()},
                     {QStringLiteral("حجم کل (میکرولیتر)"), in.volume.trimmed()},
                     {QStringLiteral("Lab CV%"), in.cv.trimmed()},
                     {QStringLiteral("TEa%"), in.tea.trimmed()}};
    report.results = {{QStringLiteral("تعداد نقاط"), QString::number(n)},
                      {QStringLiteral("نقاط قابل قبول"), QStringLiteral("%1 از %2").arg(k).arg(n)},
                      {QStringLiteral("حد بالای خطی‌بودن"), limit}};
    ReportTable table;
    table.title = QStringLiteral("نتایج نقاط");
    table.columns = {QStringLiteral("#"),        QStringLiteral("حجم غلیظ"),  QStringLiteral("Expected"),
                     QStringLiteral("Observed"), QStringLiteral("TE%"),       QStringLiteral("Recovery%"),
                     QStringLiteral("نتیجه")};
    for (int i = 0; i < n; ++i) {
        const LinearityPoint &p = r.points[i];
        // Column order follows table.columns: index from 1, volume, expected, observed, TE% to two
        // decimals, recovery, then the verdict.
        table.rows << QStringList{QString::number(i + 1),       trimNum(r.volumes[i]),     fixedNum(p.expected, 1),
                                  fixedNum(p.observed, 1),      fixedNum(p.te, 2),         fixedNum(p.recovery, 1),
                                  p.ok ? QStringLiteral("قبول") : QStringLiteral("مردود")};
    }
    report.tables = {table};
    report.chartTitle = QStringLiteral("نمودار خطی‌بودن (Observed در برابر Expected)");
    report.indexX = false;
    QList<QPointF> points;
    QList<bool> verdicts;
    // lo and hi span the expected values, and the first point seeds both. For expected values 40,
    // 97 and 155 they become 40 and 155, the ends of the ideal line.
    double lo = 0, hi = 0;
    for (qsizetype i = 0; i < r.points.size(); ++i) {
        const auto &p = r.points[i];
        points << QPointF(p.expected, p.observed);
        verdicts << p.ok;
        lo = i == 0 ? p.expected : std::min(lo, p.expected);
        hi = i == 0 ? p.expected : std::max(hi, p.expected);
    }
    // The ideal line comes first, so the verdict points are drawn over it.
    report.series = {idealLine(lo, hi), verdictPoints(points, verdicts)};
    report.legend = {{QColor(0x16, 0xA3, 0x4A), QStringLiteral("قابل قبول")},
                     {QColor(0xEF, 0x44, 0x44), QStringLiteral("مردود")},
                     {QColor(0x75, 0x75, 0x75), QStringLiteral("خط ایده‌آل (Observed = Expected)")}};
    report.notes = {
        QStringLiteral("مقدار مورد انتظار (Expected) هر نقطه از میانگین وزنی غلظت بالا و پایین بر اساس حجم‌ها محاسبه می‌شود."),
        QStringLiteral("خطای کل (TE%) برابر است با درصد اختلاف مقدار مشاهده‌شده از مورد انتظار به‌علاوه‌ی دو برابر Lab CV."),
        QStringLiteral("نقطه‌ای قابل قبول است که TE% آن از TEa% بیشتر نباشد؛ حد بالای خطی‌بودن آخرین نقطه‌ی قابل قبولِ "
                       "پیوسته از ابتداست."),
    };
    return report;
}

OrderedJson LinearityTabState::payload() const
{
    OrderedJson p = OrderedJson::object();
    // The "vol" key stands for the volume. Records saved under these keys are read back by
    // applyPayload, so a renamed key leaves old records with empty fields.
    p["high"] = m_high->text().toStdString();
    p["low"] = m_low->text().toStdString();
    p["vol"] = m_volume->text().toStdString();
    p["cv"] = m_cv->text().toStdString();
    p["tea"] = m_tea->text().toStdString();
    p["data"] = m_data->text().toStdString();
    return p;
}

void LinearityTabState::applyPayload(const OrderedJson &payload)
{
    // Each setText fires the field's change signal, so loading a record recalculates through
    // inputsChanged.
    m_high->setText(payloadText(payload, "high"));
    m_low->setText(payloadText(payload, "low"));
    m_volume->setText(payloadText(payload, "vol"));
    m_cv->setText(payloadText(payload, "cv"));
    m_tea->setText(payloadText(payload, "tea"));
    m_data->setText(payloadText(payload, "data"));
}

void LinearityTabState::clearInputs()
{
    // Only the data is cleared. The pool concentrations, volume, CV and TEa stay for the next run.
    m_data->setText(QString());
}

// ---- the screen -----------------------------------------------------------------------------------

LinearityTab::LinearityTab(QWidget *parent) : ToolTab(QStringLiteral("linearityTab"), parent)
{
    // The state is made a child of this tab, so the fields and records share the tab's lifetime.
    m_state = new LinearityTabState(this);
    addInputCard(QStringLiteral("show_chart"), LinearityTabState::reportTitle(), QString(),
                 {m_state->highController(), m_state->lowController(), m_state->volumeController(),
                  m_state->cvController(), m_state->teaController()},
                 m_state->dataController());
    // The records section comes after the input card, so it sits below the inputs.
    placeRecords(m_state->records());
    connect(m_state, &LinearityTabState::inputsChanged, this, &LinearityTab::refresh);
    // The first refresh shows results for the default inputs before any edit.
    refresh();
}

void LinearityTab::refresh()
{
    const LinearityResult r = m_state->calc();
    showFieldMessage(m_state->highController(), {r.highMessage});
    showFieldMessage(m_state->lowController(), {r.lowMessage});
    showFieldMessage(m_state->cvController(), {r.cvMessage});
    showFieldMessage(m_state->teaController(), {r.teaMessage});
    showFieldMessage(m_state->volumeController(), {r.volumeMessage});
    // The data field gets two error messages (unreadable pieces, out-of-range numbers) and, in the
    // second list, the short-line notice.
    showFieldMessage(m_state->dataController(),
                     {toolText::unreadablePieces(r.dropped), r.outOfRange() ? toolText::outOfRange(r.outOfRangePieces) : QString()},
                     {r.shortLines > 0 ? toolText::shortLines(r.shortLines) : QString()});

    // When renewResults refuses, or there are no points, the results kept from an earlier input
    // are removed as well.
    if (!renewResults(r.outOfRange()) || !r.hasResults()) {
        dropKeptResults();
        return;
    }
    // The limit is where the accepted points end: a judgement too.
    ResultsTable *table = showTableCard(r.judged() ? QStringLiteral("حد بالای خطی‌بودن: ") + fixedNum(r.limit, 1)
                                                   : QString(),
                                        {QStringLiteral("#"), QStringLiteral("Expected"), QStringLiteral("Observed"),
                                         QStringLiteral("TE%"), QStringLiteral("Recovery%")});
    QList<QStringList> rows;
    QList<bool> verdicts;
    for (qsizetype i = 0; i < r.points.size(); ++i) {
        const LinearityPoint &p = r.points[i];
        rows << QStringList{QString::number(i + 1), fixedNum(p.expected, 1), fixedNum(p.observed, 1),
                            fixedNum(p.te, 2), fixedNum(p.recovery, 1)};
        // Verdicts are listed only when the input is judged. Otherwise the table gets an empty
        // verdict list next to its rows.
        if (r.judged())
            verdicts << p.ok;
    }
    table->setRows(rows, verdicts);
    // The chart is drawn from the points even when they are not judged.
    showChartCard(QStringLiteral("نمودار خطی‌بودن (Observed / Expected)"), ValidationChartModel::linearity(r.points));
}

} // namespace qc
