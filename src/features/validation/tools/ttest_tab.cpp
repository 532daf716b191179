/*
 * Runs the paired t-test tool. TTestTabState owns the data field and turns its text into pairs, a
 * BiochemTTest and a report, while TTestTab shows the results on screen. Each edit of the field
 * emits inputsChanged, which calls TTestTab::refresh, and refresh recomputes everything from the
 * current text through calc. The static calc and reportFor depend only on the text passed in, so
 * the screen and the report start from the same reading of the same text. payload and applyPayload
 * save and restore that text under the key "data".
 */
#include "features/validation/tools/ttest_tab.h"

#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/widget_pieces.h"
#include "features/validation/tools/tool_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qc {

TTestTabState::TTestTabState(QWidget *tab) : QObject(tab)
{
    m_data = new DataField(QStringLiteral("هر خط: مقدار مرجع و مقدار آزمایشگاه"), QStringLiteral("125 128\n130 130 ..."), 5,
                           tab);
    m_data->setObjectName(QStringLiteral("dataField"));
    // The field's changed signal is forwarded as inputsChanged, so any listener, such as the tab's
    // refresh, hears of every edit without knowing the field itself.
    connect(m_data, &DataField::changed, this, &TTestTabState::inputsChanged);
    // This object is passed as the hooks the records helper works through, so saving and loading
    // go through the overrides below: payload, applyPayload, clearInputs and buildReport.
    m_records = new SavableToolState(*this, tab);
}

QString TTestTabState::reportTitle()
{
    return QStringLiteral("آزمون تی زوجی (T-Test) — مقایسه‌ی روش مرجع و آزمون");
}

TTestCalc TTestTabState::calc(const QString &data)
{
    TTestCalc c;
    // readPairs splits the text into the two columns and reports what it could not use; those
    // counts and pieces are copied so refresh can name them even when no result is computed.
    const PairList pairs = readPairs(data);
    c.reference = pairs.first;
    c.test = pairs.second;
    c.dropped = pairs.dropped;
    c.shortLines = pairs.shortLines;
    c.readWhole = pairs.whole();
    c.inputOutOfRange = !pairs.outOfRange.isEmpty();
    c.outOfRangePieces = pairs.outOfRange;
    // Fewer than 2 reference values leaves result empty, so hasResults is false and neither the
    // screen nor the report shows any number.
    if (c.reference.size() >= 2)
        c.result = ValidationCalc::biochemTTest(c.reference, c.test);
    return c;
}

TTestCalc TTestTabState::calc() const
{
    return calc(m_data->text());
}

QString TTestTabState::tText(const BiochemTTest &t)
{
    // A steady difference has t kept at 0 in BiochemTTest, so the text must come from the flag;
    // otherwise a 0 would read as no difference at all.
    return t.steadyDifference ? QStringLiteral("∞") : fixedNum(t.t, 3);
}

std::optional<ToolReport> TTestTabState::buildReport() const
{
    return reportFor(m_data->text());
}

std::optional<ToolReport> TTestTabState::reportFor(const QString &data)
{
    const TTestCalc c = calc(data);
    // A dropped piece, fewer than 2 pairs or an overflow gives no report at all rather than one
    // with meaningless numbers.
    if (!c.hasResults())
        return std::nullopt;
    const BiochemTTest &t = *c.result;
    ToolReport report;
    report.title = reportTitle();
    report.headline = plainJoinedParts({QStringLiteral("t=") + tText(t), QStringLiteral("t بحرانی=") + fixedNum(t.tCritical, 2)});
    report.accepted = t.ok;
    report.verdict = t.ok ? QStringLiteral("تأیید می‌شود — اختلاف معناداری بین روش مرجع و آزمون وجود ندارد")
                          : QStringLiteral("اختلاف بین روش مرجع و آزمون از نظر آماری معنادار است");
    report.results = {{QStringLiteral("تعداد جفت داده (N)"), QString::number(t.n)},
                      {QStringLiteral("میانگین مرجع"), fixedNum(t.refMean, 2)},
                      {QStringLiteral("میانگین آزمون"), fixedNum(t.testMean, 2)},
                      {QStringLiteral("Bias (میانگین اختلاف)"), fixedNum(t.bias, 3)},
                      {QStringLiteral("Bias%"), fixedNum(t.biasPct, 2)},
                      {QStringLiteral("SD اختلاف‌ها"), fixedNum(t.sdDiff, 3)},
                      {QStringLiteral("t محاسبه‌شده"), tText(t)},
                      {QStringLiteral("t بحرانی (سطح ۰٫۰۵)"), fixedNum(t.tCritical, 3)}};
    ReportTable table;
    table.title = QStringLiteral("داده‌های ورودی");
    table.columns = {QStringLiteral("#"), QStringLiteral("مرجع"), QStringLiteral("آزمون"), QStringLiteral("اختلاف")};
    // Each row shows test minus reference, the same difference the chart below plots and whose
    // mean is the bias.
    for (int i = 0; i < t.n; ++i)
        table.rows << QStringList{QString::number(i + 1), trimNum(c.reference[i]), trimNum(c.test[i]),
                                  fixedNum(c.test[i] - c.reference[i], 2)};
    report.tables = {table};
    report.chartTitle = QStringLiteral("نمودار اختلاف‌ها (آزمون منهای مرجع)");
    report.indexX = true;
    QList<QPointF> diffs;
    for (int i = 0; i < t.n; ++i)
        diffs << QPointF(i + 1, c.test[i] - c.reference[i]);
    report.series = {PdfSeries(diffs, QColor(0x25, 0x63, 0xEB), true, true, false, 1.1)};
    // The zero line and a line at the mean difference show how far the average difference sits
    // from no difference.
    report.refLines = {PdfRefLine(0, QColor(0x75, 0x75, 0x75), QStringLiteral("0"), true, 0.8),
                       PdfRefLine(t.bias, QColor(0xD3, 0x2F, 0x2F), QStringLiteral("Mean d ") + fixedNum(t.bias, 2), false, 1.2)};
    report.legend = {{QColor(0x25, 0x63, 0xEB), QStringLiteral("اختلاف هر جفت")},
                     {QColor(0xD3, 0x2F, 0x2F), QStringLiteral("میانگین اختلاف")}};
    report.notes = {QStringLiteral("اگر قدر مطلق t محاسبه‌شده از t بحرانی بیشتر نباشد، اختلاف دو روش معنادار نیست و روش "
                                   "آزمون تأیید می‌شود.")};
    return report;
}

OrderedJson TTestTabState::payload() const
{
    OrderedJson p = OrderedJson::object();
    // Only the raw text is saved; every number is recomputed from it on load, so a record cannot
    // disagree with its data.
    p["data"] = m_data->text().toStdString();
    return p;
}

void TTestTabState::applyPayload(const OrderedJson &payload)
{
    // Reads back the same key that payload writes.
    m_data->setText(payloadText(payload, "data"));
}

void TTestTabState::clearInputs()
{
    m_data->setText(QString());
}

// ---- the screen -----------------------------------------------------------------------------------

TTestTab::TTestTab(QWidget *parent) : ToolTab(QStringLiteral("ttestTab"), parent)
{
    m_state = new TTestTabState(this);
    addInputCard(QStringLiteral("compare_arrows"), QStringLiteral("آزمون تی زوجی — مقایسه روش مرجع و آزمون"), QString(), {},
                 m_state->dataController());
    placeRecords(m_state->records());
    connect(m_state, &TTestTabState::inputsChanged, this, &TTestTab::refresh);
    // Run once so the messages and results match the field before its first edit.
    refresh();
}

void TTestTab::refresh()
{
    const TTestCalc c = m_state->calc();
    // Unreadable and out-of-range pieces go in the first list and the short-line count in the
    // second; each entry is empty when its case does not arise.
    showFieldMessage(m_state->dataController(),
                     {toolText::unreadablePieces(c.dropped), c.outOfRange() ? toolText::outOfRange(c.outOfRangePieces) : QString()},
                     {c.shortLines > 0 ? toolText::shortLines(c.shortLines) : QString()});
    // The out-of-range flag is handed to renewResults; drawing stops when that returns false or
    // when hasResults fails, for instance on a dropped piece or a single pair.
    if (!renewResults(c.outOfRange()) || !c.hasResults())
        return;
    const BiochemTTest &t = *c.result;
    AppCard *card = newResultsCard();
    auto *head = new QWidget(card);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->addWidget(plainTextLabel(QStringLiteral("نتیجه"), TextStyle::titleMedium, head), 1);
    headRow->addWidget(badge(t.ok, QStringLiteral("اختلاف معنادار"), QStringLiteral("تأیید می‌شود"), head));
    card->body()->addWidget(head);
    auto *tiles = new QWidget(card);
    auto *flow = new FlowLayout(tiles, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(kv(QStringLiteral("N"), QString::number(t.n), tiles));
    flow->addWidget(kv(QStringLiteral("میانگین مرجع"), fixedNum(t.refMean, 2), tiles));
    flow->addWidget(kv(QStringLiteral("میانگین آزمون"), fixedNum(t.testMean, 2), tiles));
    flow->addWidget(kv(QStringLiteral("Bias"), fixedNum(t.bias, 3), tiles));
    flow->addWidget(kv(QStringLiteral("Bias%"), fixedNum(t.biasPct, 2) + QStringLiteral("٪"), tiles));
    flow->addWidget(kv(QStringLiteral("SD اختلاف"), fixedNum(t.sdDiff, 3), tiles));
    // Uses the same tText as the report, so an unbounded t reads ∞ in both places.
    flow->addWidget(kv(QStringLiteral("t"), TTestTabState::tText(t), tiles));
    flow->addWidget(kv(QStringLiteral("t بحرانی"), fixedNum(t.tCritical, 3), tiles));
    card->body()->addWidget(tiles);
    column()->addResult(card);
}

} // namespace qc
