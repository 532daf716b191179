/*
 * Runs the method-comparison tool: a regression of test values (Y) on reference values (X), with
 * the slope's confidence interval, flags for proportional and constant bias, and the bias at
 * decision levels. RegressionTabState holds the data, levels and allowed-error fields and emits
 * inputsChanged on each edit. Its static calc parses all three texts into a RegressionCalc that
 * keeps the parsed numbers beside ValidationCalc::regression's result. RegressionTab::refresh
 * builds the result card and chart from that, while reportFor and notValidReason rebuild the same
 * calc from stored texts for printing and for saved records. Saved records use the keys data,
 * levels and err.
 */
#include "features/validation/tools/regression_tab.h"

#include "core/constants/qc_verdict.h"
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "core/widgets/widget_pieces.h"
#include "features/validation/tools/tool_pieces.h"
#include "features/validation/charts/validation_charts.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qc {

namespace {

QString ciText(const RegressionResult &r)
{
    // The interval as two numbers joined by the Persian "to". bidiNum is applied to each bound so
    // the numbers display correctly inside right-to-left text.
    return bidiNum(r.slopeLow) + QStringLiteral(" تا ") + bidiNum(r.slopeHigh);
}

bool allLevelsOk(const RegressionResult &r)
{
    // std::all_of is true for an empty list. reportFor handles the no-levels case before calling
    // this, so an empty list never counts as all accepted there.
    return std::all_of(r.levels.cbegin(), r.levels.cend(), [](const DecisionLevel &l) { return l.ok; });
}

} // namespace

RegressionTabState::RegressionTabState(QWidget *tab) : QObject(tab)
{
    const auto changed = [this] { emit inputsChanged(); };
    m_data = new DataField(QStringLiteral("هر خط: X و Y"), QStringLiteral("60 58\n65 63.8 ..."), 5, tab);
    m_data->setObjectName(QStringLiteral("dataField"));
    connect(m_data, &DataField::changed, this, changed);
    // The levels field holds several numbers separated by spaces. readNums reads it, not
    // readParam.
    m_levels = numField(QStringLiteral("سطوح تصمیم"), changed, 200, tab);
    m_levels->setObjectName(QStringLiteral("levelsField"));
    m_levels->setText(QStringLiteral("20 50 100 500"));
    m_err = numField(QStringLiteral("خطای مجاز%"), changed, 110, tab);
    m_err->setObjectName(QStringLiteral("errField"));
    m_err->setText(QStringLiteral("2"));
    // Built after the three fields exist, because SavableToolState is given this object as its
    // hooks and saving reads those fields.
    m_records = new SavableToolState(*this, tab);
}

QString RegressionTabState::reportTitle()
{
    return QStringLiteral("رگرسیون — مقایسه‌ی روش (X مرجع / Y آزمون)");
}

RegressionInputs RegressionTabState::inputs() const
{
    return {m_data->text(), m_levels->text(), m_err->text()};
}

RegressionCalc RegressionTabState::calc(const RegressionInputs &in)
{
    RegressionCalc c;
    // The pairs are parsed once. xs and ys are kept so refresh and the report can list and plot
    // exactly the data the regression used.
    const PairList pairs = readPairs(in.data);
    c.xs = pairs.first;
    c.ys = pairs.second;
    c.dropped = pairs.dropped;
    c.shortLines = pairs.shortLines;
    c.dataWhole = pairs.whole();
    c.dataOutOfRange = !pairs.outOfRange.isEmpty();
    c.dataOutOfRangePieces = pairs.outOfRange;
    const NumberList levels = readNums(in.levels);
    c.levels = levels.values;
    c.levelsDropped = levels.dropped;
    c.levelsWhole = levels.whole();
    c.levelsInputOutOfRange = !levels.outOfRange.isEmpty();
    c.levelsOutOfRangePieces = levels.outOfRange;
    // An empty or refused field falls back to defaultError (2%). A refusal also leaves a message,
    // which makes levelsJudged() false, so the levels are then shown without verdicts.
    const ParamReading err = readParam(in.err, defaultError);
    c.errMessage = err.message;
    // The regression runs on whatever was read, even with dropped pieces. hasResults() decides
    // afterwards whether anything is shown.
    c.result = ValidationCalc::regression(c.xs, c.ys, c.levels, err.value.value_or(defaultError));
    return c;
}

std::optional<ToolReport> RegressionTabState::reportFor(const RegressionInputs &in)
{
    const RegressionCalc c = calc(in);
    const RegressionResult &r = c.result;
    // A report needs at least three pairs read whole, everything within range, and levels that can
    // be judged.
    if (!c.hasResults() || !c.levelsJudged())
        return std::nullopt;
    ToolReport report;
    report.title = reportTitle();
    report.headline = plainJoinedParts({QStringLiteral("r=") + fixedNum(r.r, 4), QStringLiteral("Slope=") + fixedNum(r.slope, 3)});
    // The three cases set different fields: a regression issue marks the report not valid; no
    // levels gives a verdict without acceptance; otherwise acceptance requires every level to
    // pass.
    if (!r.issue.isEmpty()) {
        // No line could be judged: the result is not valid, for that reason.
        report.notValid = r.issue;
    } else if (r.levels.isEmpty()) {
        report.verdict = QStringLiteral("سطح تصمیمی تعریف نشده؛ فقط شاخص‌های رگرسیون گزارش شده‌اند.");
    } else {
        report.accepted = allLevelsOk(r);
        report.verdict = *report.accepted ? QStringLiteral("بایاس در همه‌ی سطوح تصمیم در حد مجاز است")
                                          : QStringLiteral("بایاس در برخی سطوح تصمیم بیشتر از حد مجاز است");
    }
    report.params = {{QStringLiteral("تعداد جفت داده"), QString::number(r.n)},
                     {QStringLiteral("سطوح تصمیم"), in.levels.trimmed()},
                     {QStringLiteral("خطای مجاز%"), in.err.trimmed()}};
    // The sign is written apart from the intercept's absolute value. For example, slope 0.98 and
    // intercept -1.5 print as "Y = 0.9800 X - 1.500".
    const QString equation = QStringLiteral("Y = ") + fixedNum(r.slope, 4) + QStringLiteral(" X ")
                             + (r.intercept >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + QStringLiteral(" ")
                             + fixedNum(std::abs(r.intercept), 3);
    const auto has = [](bool flag) { return flag ? QStringLiteral("دارد") : QStringLiteral("ندارد"); };
    report.results = {{QStringLiteral("معادله‌ی رگرسیون"), equation},
                      {QStringLiteral("Slope (شیب)"), fixedNum(r.slope, 4)},
                      {QStringLiteral("Intercept (عرض از مبدأ)"), fixedNum(r.intercept, 3)},
                      {QStringLiteral("r (ضریب همبستگی)"), fixedNum(r.r, 4)},
                      {QStringLiteral("SEE"), fixedNum(r.see, 3)},
                      {QStringLiteral("بازه‌ی اطمینان شیب"), ciText(r)},
                      {QStringLiteral("بایاس تناسبی"), has(r.proportionalBias)},
                      {QStringLiteral("بایاس ثابت"), has(r.constantBias)}};
    ReportTable levels;
    levels.title = QStringLiteral("ارزیابی در سطوح تصمیم");
    levels.columns = {QStringLiteral("سطح"), QStringLiteral("پیش‌بینی"), QStringLiteral("Bias"), QStringLiteral("Bias%"),
                      QStringLiteral("نتیجه")};
    for (const DecisionLevel &l : r.levels)
        levels.rows << QStringList{trimNum(l.level), fixedNum(l.predicted, 2), fixedNum(l.bias, 2), fixedNum(l.biasPct, 2),
                                   l.ok ? QStringLiteral("قبول") : QStringLiteral("مردود")};
    ReportTable data;
    data.title = QStringLiteral("داده‌های ورودی");
    data.columns = {QStringLiteral("#"), QStringLiteral("X (مرجع)"), QStringLiteral("Y (آزمون)")};
    // Only the first r.n pairs are listed, the same pairs the plot and the x-range below use.
    for (int i = 0; i < r.n; ++i)
        data.rows << QStringList{QString::number(i + 1), trimNum(c.xs[i]), trimNum(c.ys[i])};
    report.tables = {levels, data};
    report.chartTitle = QStringLiteral("نمودار رگرسیون (X مرجع / Y آزمون)");
    report.indexX = false;
    // hasResults() guarantees r.n is at least 3, so these ranges are never empty.
    const double lo = *std::min_element(c.xs.cbegin(), c.xs.cbegin() + r.n);
    const double hi = *std::max_element(c.xs.cbegin(), c.xs.cbegin() + r.n);
    QList<QPointF> pairs;
    for (int i = 0; i < r.n; ++i)
        pairs << QPointF(c.xs[i], c.ys[i]);
    // Three series in drawing order: the ideal Y = X line over the data's x-range, the fitted line
    // between the same two x values, and the data points.
    report.series = {idealLine(lo, hi),
                     PdfSeries({QPointF(lo, r.slope * lo + r.intercept), QPointF(hi, r.slope * hi + r.intercept)},
                               QColor(0xD3, 0x2F, 0x2F), true, false, false, 1.2),
                     PdfSeries(pairs, QColor(0x25, 0x63, 0xEB), false, true, false, 1.1)};
    report.legend = {{QColor(0x25, 0x63, 0xEB), QStringLiteral("داده‌ها")},
                     {QColor(0xD3, 0x2F, 0x2F), QStringLiteral("خط رگرسیون")},
                     {QColor(0x75, 0x75, 0x75), QStringLiteral("خط ایده‌آل (Y = X)")}};
    report.notes = {QStringLiteral("اگر بازه‌ی اطمینان شیب عدد ۱ را شامل نشود بایاس تناسبی وجود دارد؛ اگر بازه‌ی اطمینان "
                                   "عرض از مبدأ صفر را شامل نشود بایاس ثابت وجود دارد."),
                    QStringLiteral("در هر سطح تصمیم، بایاس درصدی مقدار پیش‌بینی‌شده با خطای مجاز مقایسه می‌شود.")};
    return report;
}

std::optional<QString> RegressionTabState::notValidReason(const OrderedJson &payload) const
{
    // The not-valid reason of a saved record comes from rebuilding its whole report from the
    // stored texts. A record that gives no report has no reason.
    const std::optional<ToolReport> report =
        reportFor({payloadText(payload, "data"), payloadText(payload, "levels"), payloadText(payload, "err")});
    return report ? report->notValid : std::nullopt;
}

OrderedJson RegressionTabState::payload() const
{
    OrderedJson p = OrderedJson::object();
    // The keys must match those read by applyPayload and notValidReason.
    p["data"] = m_data->text().toStdString();
    p["levels"] = m_levels->text().toStdString();
    p["err"] = m_err->text().toStdString();
    return p;
}

void RegressionTabState::applyPayload(const OrderedJson &payload)
{
    m_data->setText(payloadText(payload, "data"));
    m_levels->setText(payloadText(payload, "levels"));
    // Each setText fires its change signal, so loading a record recalculates the screen.
    m_err->setText(payloadText(payload, "err"));
}

void RegressionTabState::clearInputs()
{
    // Only the pairs are cleared. The decision levels and the allowed error carry over to the next
    // comparison.
    m_data->setText(QString());
}

// ---- the screen -----------------------------------------------------------------------------------

RegressionTab::RegressionTab(QWidget *parent) : ToolTab(QStringLiteral("regressionTab"), parent)
{
    m_state = new RegressionTabState(this);
    // The parameter list is empty here. The two parameters are added below the data field instead
    // of above it.
    AppCard *input = addInputCard(QStringLiteral("show_chart"), QStringLiteral("رگرسیون — مقایسه روش (X مرجع / Y آزمون)"),
                                  QString(), {}, m_state->dataController());
    // The two parameters come under the pairs.
    auto *row = new QWidget(input);
    // A flow layout lets the levels and error fields wrap onto a new line on narrow widths.
    auto *flow = new FlowLayout(row, 12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(m_state->levelsController());
    flow->addWidget(m_state->errController());
    input->body()->addWidget(row);
    placeRecords(m_state->records());
    connect(m_state, &RegressionTabState::inputsChanged, this, &RegressionTab::refresh);
    refresh();
}

void RegressionTab::refresh()
{
    const RegressionCalc c = m_state->calc();
    const RegressionResult &r = c.result;
    showFieldMessage(m_state->errController(), {c.errMessage});
    // The levels field shows its own unreadable pieces and out-of-range numbers.
    showFieldMessage(m_state->levelsController(), {toolText::unreadablePieces(c.levelsDropped),
                                                   c.levelsOutOfRange() ? toolText::outOfRange(c.levelsOutOfRangePieces) : QString()});
    // Out-of-range data pieces are named on the data field only when the levels are not out of
    // range, even though both can make c.outOfRange() true.
    showFieldMessage(m_state->dataController(),
                     {toolText::unreadablePieces(c.dropped),
                      c.outOfRange() && !c.levelsOutOfRange() ? toolText::outOfRange(c.dataOutOfRangePieces) : QString()},
                     {c.shortLines > 0 ? toolText::shortLines(c.shortLines) : QString()});

    // Results kept from an earlier input are removed when renewResults refuses, or when there are
    // too few pairs or some piece is unread.
    if (!renewResults(c.outOfRange()) || !c.hasResults()) {
        dropKeptResults();
        return;
    }
    AppCard *card = newResultsCard();
    auto *tiles = new QWidget(card);
    auto *tileFlow = new FlowLayout(tiles, 10, 10);
    tileFlow->setContentsMargins(0, 0, 0, 0);
    // The tiles are shown in both branches below, including when the regression reports an issue.
    tileFlow->addWidget(kv(QStringLiteral("Slope"), fixedNum(r.slope, 4), tiles));
    tileFlow->addWidget(kv(QStringLiteral("Intercept"), fixedNum(r.intercept, 3), tiles));
    tileFlow->addWidget(kv(QStringLiteral("r"), fixedNum(r.r, 4), tiles));
    tileFlow->addWidget(kv(QStringLiteral("SEE"), fixedNum(r.see, 3), tiles));
    tileFlow->addWidget(kv(QStringLiteral("CI Slope"), ciText(r), tiles));
    card->body()->addWidget(tiles);
    if (!r.issue.isEmpty()) {
        // No line to judge: the verdict's place says the result is not valid, the line says why.
        StatusBadge *notValid = StatusBadge::notValid(QcVerdictX::notValidLabel(), card);
        notValid->setObjectName(QStringLiteral("notValidBadge"));
        card->body()->addWidget(notValid, 0, Qt::AlignLeading);
        QWidget *issue = helpLine(QStringLiteral("warning_amber"), colors::warning, r.issue, card);
        issue->setObjectName(QStringLiteral("issue"));
        card->body()->addWidget(issue);
    } else {
        auto *badges = new QWidget(card);
        badges->setObjectName(QStringLiteral("badges"));
        auto *badgeFlow = new FlowLayout(badges, 8, 8);
        badgeFlow->setContentsMargins(0, 0, 0, 0);
        badgeFlow->addWidget(r.proportionalBias ? new StatusBadge(QStringLiteral("بایاس تناسبی دارد"), colors::warning, {}, badges)
                                                : new StatusBadge(QStringLiteral("بدون بایاس تناسبی"), colors::success, {}, badges));
        badgeFlow->addWidget(r.constantBias ? new StatusBadge(QStringLiteral("بایاس ثابت دارد"), colors::warning, {}, badges)
                                            : new StatusBadge(QStringLiteral("بدون بایاس ثابت"), colors::success, {}, badges));
        card->body()->addWidget(badges);
        // The decision-level table appears only when levels were given. Each row shows the level
        // rounded to a whole number.
        if (!r.levels.isEmpty()) {
            card->body()->addWidget(dividerLine(card));
            card->body()->addWidget(plainTextLabel(QStringLiteral("ارزیابی در سطوح تصمیم"), TextStyle::titleSmall, card));
            QList<QStringList> rows;
            QList<bool> verdicts;
            for (const DecisionLevel &l : r.levels) {
                rows << QStringList{fixedNum(l.level, 0), fixedNum(l.predicted, 2), fixedNum(l.bias, 2),
                                    fixedNum(l.biasPct, 2)};
                // Verdicts are given only when the levels were read whole and the allowed error
                // was accepted. Otherwise the table gets an empty verdict list next to its rows.
                if (c.levelsJudged())
                    verdicts << l.ok;
            }
            card->body()->addWidget(resultsTable({QStringLiteral("سطح"), QStringLiteral("پیش‌بینی"), QStringLiteral("Bias"),
                                                  QStringLiteral("Bias%")},
                                                 rows, verdicts, card));
        }
    }
    // The card is added only after it is complete. The chart then gets the parsed pairs and the
    // result.
    column()->addResult(card);
    showChartCard(QStringLiteral("نمودار رگرسیون (X مرجع / Y آزمون)"), ValidationChartModel::regression(c.xs, c.ys, r));
}

} // namespace qc
