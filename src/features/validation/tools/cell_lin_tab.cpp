/*
 * Works out whether a cell counter reads linearly across a dilution series and finds the upper
 * limit of that linearity. CellLinTabState owns the inputs: the first and last tube's references,
 * the allowed bias and one line of replicates per tube. Any edit to them emits inputsChanged. Both
 * calc and reportFor are static and take a CellLinInputs, so a result or a printable report can
 * come from any set of texts and not only from the live fields. CellLinTab connects inputsChanged
 * to refresh, which recalculates and then redraws the field messages, the results table and the
 * chart. payload and applyPayload save and restore the four texts under matching keys.
 */
#include "features/validation/tools/cell_lin_tab.h"

#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/text_field.h"
#include "core/widgets/widget_pieces.h"
#include "features/validation/tools/tool_pieces.h"
#include "features/validation/charts/validation_charts.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace qc {

int CellLinResult::acceptedCount() const
{
    // Counts the tubes whose point came back with ok set. With no tubes the count is 0.
    return int(std::count_if(tubes.cbegin(), tubes.cend(), [](const CellLinPoint &p) { return p.ok; }));
}

CellLinTabState::CellLinTabState(QWidget *tab) : QObject(tab)
{
    // One lambda serves all four fields, so any edit raises the single inputsChanged signal that
    // the tab connects to refresh.
    const auto changed = [this] { emit inputsChanged(); };
    m_ref1 = numField(QStringLiteral("مرجع لوله اول"), changed, 130, tab);
    m_refLast = numField(QStringLiteral("مرجع لوله آخر"), changed, 130, tab);
    m_bias = numField(QStringLiteral("بایاس مجاز%"), changed, 110, tab);
    m_ref1->setObjectName(QStringLiteral("ref1Field"));
    m_refLast->setObjectName(QStringLiteral("refLastField"));
    m_bias->setObjectName(QStringLiteral("biasField"));
    // The starting bias text matches defaultBias, so a fresh field and an emptied one give the
    // same 5 percent.
    m_ref1->setText(QStringLiteral("0"));
    m_refLast->setText(QStringLiteral("24"));
    m_bias->setText(QStringLiteral("5"));
    // The bracketed Latin example is one left-to-right span, brackets and all: brackets on either
    // side of an isolate cannot pair, and would stand at the wrong ends of the example.
    m_data = new DataField(rtlLine(QStringLiteral("هر خط یک لوله: مقادیر تکرار ") + ltrSpan(QStringLiteral("(Assay1 Assay2 ...)"))),
                           QStringLiteral("0.1 0.01 0.1\n2.9 2.9 3 ..."), 5, tab);
    m_data->setObjectName(QStringLiteral("dataField"));
    connect(m_data, &DataField::changed, this, changed);
    // The records object gets this state through SavableToolHooks, whose overrides below build the
    // report, save and restore the texts, and clear the inputs.
    m_records = new SavableToolState(*this, tab);
}

QString CellLinTabState::reportTitle()
{
    return QStringLiteral("خطی‌بودن سل‌کانتر — هماتولوژی");
}

CellLinInputs CellLinTabState::inputs() const
{
    return {m_ref1->text(), m_refLast->text(), m_bias->text(), m_data->text()};
}

CellLinResult CellLinTabState::calc(const CellLinInputs &in)
{
    CellLinResult r;
    // An empty field takes its default.
    const auto read = [](const QString &text, double whenEmpty, QString &message) {
        // The field's message goes into the result. A text that yields no value falls back to
        // whenEmpty, so a refused reference reads as 0, but calc returns before that 0 is ever
        // used.
        const ParamReading p = readParam(text, whenEmpty);
        message = p.message;
        return p.value.value_or(whenEmpty);
    };
    const double ref1 = read(in.ref1, 0.0, r.ref1Message);
    const double refLast = read(in.refLast, 0.0, r.refLastMessage);
    const double bias = read(in.bias, defaultBias, r.biasMessage);
    // The dropped and out-of-range pieces are stored before the early return below, so refresh can
    // still flag them while a reference is refused.
    const LineList lines = readLines(in.data);
    r.dropped = lines.dropped;
    r.readWhole = lines.whole();
    r.inputOutOfRange = !lines.outOfRange.isEmpty();
    r.outOfRangePieces = lines.outOfRange;
    // No tube has an expected value without both references: nothing is shown.
    if (!r.ref1Message.isEmpty() || !r.refLastMessage.isEmpty())
        return r;
    // Blank lines make no tube, and numbering counts only the kept lines. For example, "1 1", ""
    // and "3 3" become tubes 1 and 2 out of 2.
    QList<QList<double>> tubes;
    for (const QList<double> &line : lines.lines) {
        if (!line.isEmpty())
            tubes << line;
    }
    for (int i = 0; i < int(tubes.size()); ++i)
        r.tubes << ValidationCalc::cellLinPoint(tubes[i], i + 1, int(tubes.size()), bias, ref1, refLast);
    // The limit is worked out even when the tubes cannot be judged; the screen and the report show
    // it only when judged() holds.
    r.limit = ValidationCalc::upperLinearLimit(r.tubes);
    return r;
}

CellLinResult CellLinTabState::calc() const
{
    return calc(inputs());
}

std::optional<ToolReport> CellLinTabState::reportFor(const CellLinInputs &in)
{
    const CellLinResult r = calc(in);
    // There is no report without in-range tubes, nor when data pieces were dropped or the bias
    // field carries a message.
    if (!r.hasResults() || !r.judged())
        return std::nullopt;
    const int n = int(r.tubes.size());
    const int k = r.acceptedCount();
    // When every tube is accepted, the wording changes to linear over the whole range. Otherwise
    // it says, for example, that 5 of 6 tubes are accepted, with the limit.
    const bool all = k == n;
    const QString limit = fixedNum(r.limit, 2);
    ToolReport report;
    report.title = reportTitle();
    report.headline = all ? QStringLiteral("خطی در کل بازه (تا %1)").arg(limit) : QStringLiteral("حد بالای خطی: %1").arg(limit);
    report.accepted = all;
    report.verdict = all ? QStringLiteral("همه‌ی لوله‌ها قابل قبول‌اند؛ دستگاه در کل بازه‌ی آزمون‌شده (تا %1) خطی است").arg(limit)
                         : QStringLiteral("حد بالای خطی‌بودن: %1 — %2 از %3 لوله قابل قبول").arg(limit).arg(k).arg(n);
    // These echo the texts as typed, not the parsed numbers, so an emptied bias field prints blank
    // even though 5 was used.
    report.params = {{QStringLiteral("مرجع لوله‌ی اول"), in.ref1.trimmed()},
                     {QStringLiteral("مرجع لوله‌ی آخر"), in.refLast.trimmed()},
                     {QStringLiteral("بایاس مجاز%"), in.bias.trimmed()}};
    report.results = {{QStringLiteral("تعداد لوله‌ها"), QString::number(n)},
                      {QStringLiteral("لوله‌های قابل قبول"), QStringLiteral("%1 از %2").arg(k).arg(n)},
                      {QStringLiteral("حد بالای خطی‌بودن"), limit}};
    ReportTable table;
    table.title = QStringLiteral("نتایج لوله‌ها");
    table.columns = {QStringLiteral("#"),         QStringLiteral("Mean"),  QStringLiteral("Expected"),
                     QStringLiteral("Recovery%"), QStringLiteral("Bias%"), QStringLiteral("نتیجه")};
    for (int i = 0; i < n; ++i) {
        const CellLinPoint &t = r.tubes[i];
        // A zero tube's row always reads accepted, with its own wording, whatever its ok flag
        // says.
        const QString verdict = t.zeroTube ? QStringLiteral("قبول (خط صفر)")
                                           : (t.ok ? QStringLiteral("قبول") : QStringLiteral("مردود"));
        table.rows << QStringList{QString::number(i + 1),   fixedNum(t.mean, 2), fixedNum(t.expected, 2),
                                  fixedNum(t.recovery, 1), fixedNum(t.bias, 2), verdict};
    }
    report.tables = {table};
    report.chartTitle = QStringLiteral("نمودار خطی‌بودن سل‌کانتر (Mean در برابر Expected)");
    // The x axis carries the expected values rather than row numbers.
    report.indexX = false;
    QList<QPointF> points;
    QList<bool> verdicts;
    // Starting from the first tube, instead of from 0, makes the ideal line span exactly the
    // expected values. For example, expected values 6, 12 and 24 draw it from 6 to 24.
    double lo = 0, hi = 0;
    for (qsizetype i = 0; i < r.tubes.size(); ++i) {
        const auto &t = r.tubes[i];
        points << QPointF(t.expected, t.mean);
        verdicts << t.ok;
        lo = i == 0 ? t.expected : std::min(lo, t.expected);
        hi = i == 0 ? t.expected : std::max(hi, t.expected);
    }
    // The ideal line goes first, then the tubes coloured by their ok flags.
    report.series = {idealLine(lo, hi), verdictPoints(points, verdicts)};
    report.legend = {{QColor(0x16, 0xA3, 0x4A), QStringLiteral("قابل قبول")},
                     {QColor(0xEF, 0x44, 0x44), QStringLiteral("مردود")},
                     {QColor(0x75, 0x75, 0x75), QStringLiteral("خط ایده‌آل (Mean = Expected)")}};
    report.notes = {
        QStringLiteral("لوله‌ی اول (خط صفر) همیشه قابل قبول در نظر گرفته می‌شود؛ مقدار مورد انتظار آن صفر یا نزدیک صفر "
                       "است و بایاس درصدی برایش معنا ندارد."),
        QStringLiteral("مقدار مورد انتظار هر لوله با درون‌یابی خطی بین مرجع لوله‌ی اول و لوله‌ی آخر محاسبه می‌شود."),
        QStringLiteral("لوله‌ای قابل قبول است که Bias% آن از بایاس مجاز بیشتر نباشد."),
    };
    return report;
}

OrderedJson CellLinTabState::payload() const
{
    OrderedJson p = OrderedJson::object();
    // The raw texts are stored under four keys, and applyPayload reads back the same keys.
    p["ref1"] = m_ref1->text().toStdString();
    p["refLast"] = m_refLast->text().toStdString();
    p["bias"] = m_bias->text().toStdString();
    p["data"] = m_data->text().toStdString();
    return p;
}

void CellLinTabState::applyPayload(const OrderedJson &payload)
{
    m_ref1->setText(payloadText(payload, "ref1"));
    m_refLast->setText(payloadText(payload, "refLast"));
    m_bias->setText(payloadText(payload, "bias"));
    m_data->setText(payloadText(payload, "data"));
}

void CellLinTabState::clearInputs()
{
    // Only the data is emptied; the references and the bias keep their texts.
    m_data->setText(QString());
}

// ---- the screen -----------------------------------------------------------------------------------

CellLinTab::CellLinTab(QWidget *parent) : ToolTab(QStringLiteral("cellLinTab"), parent)
{
    m_state = new CellLinTabState(this);
    addInputCard(QStringLiteral("bloodtype"), CellLinTabState::reportTitle(), QString(),
                 {m_state->ref1Controller(), m_state->refLastController(), m_state->biasController()},
                 m_state->dataController());
    placeRecords(m_state->records());
    connect(m_state, &CellLinTabState::inputsChanged, this, &CellLinTab::refresh);
    // The first refresh shows results for the starting texts before any edit happens.
    refresh();
}

void CellLinTab::refresh()
{
    const CellLinResult r = m_state->calc();
    // Every refresh sets each field's message again, so a message that no longer applies is
    // replaced by an empty one.
    showFieldMessage(m_state->ref1Controller(), {r.ref1Message});
    showFieldMessage(m_state->refLastController(), {r.refLastMessage});
    showFieldMessage(m_state->biasController(), {r.biasMessage});
    // The out-of-range text is added whenever outOfRange() holds. That includes tubes too large
    // for the arithmetic even when every number read fine.
    showFieldMessage(m_state->dataController(),
                     {toolText::unreadablePieces(r.dropped), r.outOfRange() ? toolText::outOfRange(r.outOfRangePieces) : QString()});

    // When renewResults says no, or no tube is in range, the kept results are dropped and nothing
    // new is drawn.
    if (!renewResults(r.outOfRange()) || !r.hasResults()) {
        dropKeptResults();
        return;
    }
    // The limit is where the accepted tubes end: a judgement too.
    ResultsTable *table = showTableCard(
        r.judged() ? QStringLiteral("حد بالای خطی‌بودن: ") + fixedNum(r.limit, 2) : QString(),
        {QStringLiteral("#"), QStringLiteral("Mean"), QStringLiteral("Expected"), QStringLiteral("Recovery%"),
         QStringLiteral("Bias%")},
        [](AppCard *card) {
            card->body()->addWidget(
                smallText(QStringLiteral("لوله‌ی اول (خط صفر) همیشه قابل قبول در نظر گرفته می‌شود."), card));
        });
    QList<QStringList> rows;
    QList<bool> verdicts;
    for (qsizetype i = 0; i < r.tubes.size(); ++i) {
        const CellLinPoint &t = r.tubes[i];
        // The zero tube is marked in the number column, since the table has no verdict column.
        rows << QStringList{t.zeroTube ? QStringLiteral("1 (خط صفر)") : QString::number(i + 1), fixedNum(t.mean, 2),
                            fixedNum(t.expected, 2), fixedNum(t.recovery, 1), fixedNum(t.bias, 2)};
        // An unjudged result hands setRows an empty verdict list rather than one verdict per row.
        if (r.judged())
            verdicts << t.ok;
    }
    table->setRows(rows, verdicts);
    // The chart card is redrawn on every refresh that reaches this point.
    showChartCard(QStringLiteral("نمودار خطی‌بودن سل‌کانتر (Mean / Expected)"), ValidationChartModel::cellLin(r.tubes));
}

} // namespace qc
