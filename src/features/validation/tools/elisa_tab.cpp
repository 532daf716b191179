/*
 * Checks an ELISA kit on one screen in two parts: the CV of one level's replicates against an
 * allowed CVa, and the recovery of a 1:2 serial dilution series. ElisaTabState owns the replicate
 * list, the CVa field and the dilution means, and emits inputsChanged on any edit. calc reads all
 * three and gives row i of the dilution series the factor 2^-i. reportFor prints only the parts
 * that have data. ElisaTab places each part's results inside its own input card: refresh rebuilds
 * the precision part each time but keeps the dilution table and updates its rows. The dilution
 * labels are cached in static storage behind a mutex and shared by every caller.
 */
#include "features/validation/tools/elisa_tab.h"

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
#include <QMutex>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qc {

namespace {

// Empties a rebuilt part of a card. Its pieces only show numbers (no control in them can be
// what led here), so they go at once: taking them out of the window first would walk every
// widget of the window, a long dilution table's too, on every keystroke.
void clearPart(QWidget *part)
{
    // Only direct children are listed, because deleting one also deletes its own children. A full
    // list would still hold grandchildren that are already gone.
    const QList<QWidget *> children = part->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        passFocusBeforeLeaving(w);
        delete w;
    }
}

QWidget *newPart(AppCard *card)
{
    // The part is appended to the card body, so it sits below whatever the card held when newPart
    // was called.
    auto *part = new QWidget(card);
    auto *col = new QVBoxLayout(part);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    card->body()->addWidget(part);
    return part;
}

} // namespace

ElisaTabState::ElisaTabState(QWidget *tab) : QObject(tab)
{
    const auto changed = [this] { emit inputsChanged(); };
    m_prec = new DataField(QStringLiteral("تکرارهای یک سطح"), QString(), 3, tab);
    m_prec->setObjectName(QStringLiteral("precField"));
    connect(m_prec, &DataField::changed, this, changed);
    m_cva = numField(QStringLiteral("CVa مجاز%"), changed, 120, tab);
    m_cva->setObjectName(QStringLiteral("cvaField"));
    // It starts at "2", the same as defaultCva and as the text applyPayload is given for the CVa.
    m_cva->setText(QStringLiteral("2"));
    m_lin = new DataField(QString(), QStringLiteral("2.0025 1.03 0.5255 ..."), 3, tab);
    m_lin->setObjectName(QStringLiteral("linField"));
    connect(m_lin, &DataField::changed, this, changed);
    m_records = new SavableToolState(*this, tab);
}

QString ElisaTabState::reportTitle()
{
    return QStringLiteral("ELISA Check — دقت و خطی‌بودن");
}

ElisaInputs ElisaTabState::inputs() const
{
    return {m_prec->text(), m_cva->text(), m_lin->text()};
}

double ElisaTabState::cvaValue(const QString &text)
{
    // A text that yields no value gives the default, so an empty field returns 2.
    return readParam(text, defaultCva).value.value_or(defaultCva);
}

QString ElisaTabState::dilutionLabel(int i)
{
    // A negative i counts as 0. The label is the last of the first i + 1, so i = 3 asks for four
    // labels and returns "1:8".
    return dilutionLabels(std::max(i, 0) + 1).last();
}

QStringList ElisaTabState::dilutionLabels(int n)
{
    // n of 0 or less returns an empty list; dilutionLabel always asks for at least one label.
    if (n <= 0)
        return {};
    // Every keystroke asks for the labels again, and each one takes the digits of the one
    // before it: the labels made so far are kept and only the missing ones are made.
    static QMutex guard;
    static QStringList made;
    // Decimal digits of the last label's 2^i, least significant first: doubling stays exact for
    // any length.
    static std::vector<char> digits{1};
    // One lock guards both made and digits, since each new label depends on the digits the
    // previous one left behind.
    const QMutexLocker lock(&guard);
    made.reserve(n);
    while (made.size() < n) {
        // The first label uses digits as it starts, {1}, giving "1:1". Each later label doubles it
        // first: {6,1}, which is 16, becomes 2 carry 1 and then 3, giving {2,3}, which is "1:32".
        if (!made.isEmpty()) {
            int carry = 0;
            for (char &d : digits) {
                const int v = d * 2 + carry;
                d = char(v % 10);
                carry = v / 10;
            }
            // A carry left over at the top adds a new most significant digit. For example, 8
            // doubles to 6 carry 1, which gives 16.
            if (carry)
                digits.push_back(char(carry));
        }
        QString text;
        text.reserve(qsizetype(digits.size()) + 2);
        text += QStringLiteral("1:");
        // The digits are written in reverse because they are stored least significant first.
        for (auto it = digits.crbegin(); it != digits.crend(); ++it)
            text += QChar(char16_t(u'0' + *it));
        made.append(text);
    }
    // made can hold more labels than asked for from an earlier call, so only the first n are
    // returned.
    return made.mid(0, n);
}

ElisaCalc ElisaTabState::calc(const ElisaInputs &in)
{
    ElisaCalc c;
    const NumberList prec = readNums(in.prec);
    c.replicates = prec.values;
    c.precDropped = prec.dropped;
    c.precWhole = prec.whole();
    c.precOutOfRange = !prec.outOfRange.isEmpty();
    c.precOutOfRangePieces = prec.outOfRange;
    const NumberList lin = readNums(in.lin);
    c.linDropped = lin.dropped;
    c.linWhole = lin.whole();
    c.linOutOfRange = !lin.outOfRange.isEmpty();
    c.linOutOfRangePieces = lin.outOfRange;
    const ParamReading cva = readParam(in.cva, defaultCva);
    c.cvaMessage = cva.message;
    c.cva = cva.value.value_or(defaultCva);
    QList<double> factors;
    // There is one factor per number read: 1, 0.5, 0.25 and so on. Dropped pieces take no row, so
    // the numbers after one move up a dilution.
    for (qsizetype i = 0; i < lin.values.size(); ++i)
        factors << std::ldexp(1.0, -int(i));
    // Precision is worked out with the fallback CVa even when the field carries a message;
    // precisionJudged then holds back its verdict.
    c.precision = ValidationCalc::elisaPrecision(c.replicates, c.cva);
    c.dilutions = ValidationCalc::elisaLinearity(lin.values, factors);
    return c;
}

std::optional<ToolReport> ElisaTabState::reportFor(const ElisaInputs &in)
{
    const ElisaCalc c = calc(in);
    const bool P = c.hasPrecision();
    const bool L = c.hasDilutions();
    // precisionJudged is required even with no precision data, so a refused CVa field or a dropped
    // replicate piece blocks a linearity-only report.
    if ((!P && !L) || c.outOfRange() || !c.precisionJudged() || !c.linWhole)
        return std::nullopt;
    const int m = int(c.dilutions.size());
    // Without linearity data both m and k are 0.
    const int k = int(std::count_if(c.dilutions.cbegin(), c.dilutions.cend(), [](const ElisaLinPoint &p) { return p.ok; }));
    const ElisaPrecision &p = c.precision;
    const QString cv2 = fixedNum(p.cv, 2);
    ToolReport report;
    report.title = reportTitle();
    QStringList headline, verdict;
    if (P) {
        headline << QStringLiteral("CV=%1%").arg(cv2);
        verdict << (p.ok ? QStringLiteral("دقت قابل قبول (CV برابر %1% و در حد مجاز)").arg(cv2)
                         : QStringLiteral("CV برابر %1% و بیشتر از حد مجاز").arg(cv2));
    }
    if (L) {
        headline << QStringLiteral("Recovery %1/%2").arg(k).arg(m);
        verdict << (k == m ? QStringLiteral("خطی‌بودن قابل قبول (Recovery همه‌ی رقت‌ها بین ۸۰ تا ۱۲۰ درصد)")
                           : QStringLiteral("%1 رقت از %2 رقت خارج از بازه‌ی مجاز Recovery").arg(m - k).arg(m));
    }
    report.headline = plainJoinedParts(headline);
    report.verdict = joinedParts(verdict);
    // A failed precision rejects the report. Otherwise every dilution must pass, which 0 == 0
    // makes true when there are none; so a passing precision on its own is accepted.
    report.accepted = (P && !p.ok) ? false : (k == m);
    // Unlike the cell linearity report, this prints the parsed CVa, so an empty field shows the
    // default.
    report.params = {{QStringLiteral("CVa مجاز"), trimNum(c.cva) + QStringLiteral("%")},
                     {QStringLiteral("رقت‌سازی خطی‌بودن"), QStringLiteral("سریالی ۱:۲ (هر رقت نصف رقت قبلی)")},
                     {QStringLiteral("بازه‌ی مجاز Recovery"), QStringLiteral("۸۰ تا ۱۲۰ درصد")}};
    if (P)
        report.results = {{QStringLiteral("تعداد تکرار (N)"), QString::number(p.n)},
                          {QStringLiteral("میانگین (Mean)"), fixedNum(p.mean, 3)},
                          {QStringLiteral("انحراف معیار (SD)"), fixedNum(p.sd, 4)},
                          {QStringLiteral("CV%"), cv2},
                          {QStringLiteral("نتیجه‌ی دقت"), p.ok ? QStringLiteral("قابل قبول") : QStringLiteral("خارج از حد مجاز")}};
    // This appends after the precision rows, or starts the list when there is no precision.
    if (L)
        report.results << qMakePair(QStringLiteral("رقت‌های قابل قبول"), QStringLiteral("%1 از %2").arg(k).arg(m));
    if (P) {
        ReportTable t;
        t.title = QStringLiteral("داده‌های دقت (تکرارهای یک سطح)");
        t.columns = {QStringLiteral("#"), QStringLiteral("مقدار")};
        for (qsizetype i = 0; i < c.replicates.size(); ++i)
            t.rows << QStringList{QString::number(i + 1), trimNum(c.replicates[i])};
        report.tables << t;
    }
    if (L) {
        ReportTable t;
        t.title = QStringLiteral("خطی‌بودن (رقت سریالی ۱:۲)");
        t.columns = {QStringLiteral("#"),           QStringLiteral("رقت"),         QStringLiteral("میانگین"),
                     QStringLiteral("مورد انتظار"), QStringLiteral("Recovery (٪)"), QStringLiteral("نتیجه")};
        const QStringList labels = dilutionLabels(m);
        for (int i = 0; i < m; ++i) {
            const ElisaLinPoint &d = c.dilutions[i];
            t.rows << QStringList{QString::number(i + 1),    labels[i],        fixedNum(d.mean, 3),
                                  fixedNum(d.expected, 3),   fixedNum(d.recovery, 1),
                                  d.ok ? QStringLiteral("قابل قبول") : QStringLiteral("خارج از حد")};
        }
        report.tables << t;
    }
    // The chart needs at least two dilutions, the same threshold refresh uses for the screen
    // chart.
    if (m >= 2)
        report.chartTitle = QStringLiteral("نمودار Recovery بر حسب رقت (شماره‌ی نقطه = ردیف جدول خطی‌بودن)");
    // The x axis is the row number, 1 to m, matching the # column of the linearity table.
    report.indexX = true;
    if (m >= 2) {
        QList<QPointF> points;
        QList<bool> verdicts;
        for (int i = 0; i < m; ++i) {
            points << QPointF(i + 1, c.dilutions[i].recovery);
            verdicts << c.dilutions[i].ok;
        }
        report.series = {verdictPoints(points, verdicts)};
    }
    const QColor red(0xEF, 0x44, 0x44);
    report.refLines = {PdfRefLine(120, red, QStringLiteral("120%"), true, 0.8),
                       PdfRefLine(100, QColor(0x16, 0xA3, 0x4A), QStringLiteral("100%"), false, 1.2),
                       PdfRefLine(80, red, QStringLiteral("80%"), true, 0.8)};
    report.legend = {{QColor(0x16, 0xA3, 0x4A), QStringLiteral("قابل قبول (۸۰ تا ۱۲۰ درصد)")},
                     {QColor(0xEF, 0x44, 0x44), QStringLiteral("خارج از حد")}};
    if (P)
        report.notes << QStringLiteral("دقت: ضریب تغییرات (CV) تکرارهای یک سطح باید کمتر یا مساوی CVa مجاز باشد.");
    if (L) {
        report.notes << QStringLiteral("خطی‌بودن: مقدار مورد انتظار هر رقت برابر است با میانگین رقت اول ضرب در ضریب همان "
                                       "رقت؛ Recovery برابر است با میانگین تقسیم بر مقدار مورد انتظار، ضرب در ۱۰۰.")
                     << QStringLiteral("رقت‌ها به ترتیب از غلیظ به رقیق وارد شده‌اند: ردیف ۱ رقت 1:1، ردیف ۲ رقت 1:2، ردیف ۳ "
                                       "رقت 1:4 و به همین ترتیب.");
    }
    // A missing part is named in the notes rather than left silently absent.
    if (!P)
        report.notes << QStringLiteral("داده‌ی دقت (حداقل دو تکرار) وارد نشده است.");
    if (!L)
        report.notes << QStringLiteral("داده‌ی خطی‌بودن وارد نشده است.");
    return report;
}

OrderedJson ElisaTabState::payload() const
{
    OrderedJson p = OrderedJson::object();
    p["prec"] = m_prec->text().toStdString();
    p["cva"] = m_cva->text().toStdString();
    p["lin"] = m_lin->text().toStdString();
    return p;
}

void ElisaTabState::applyPayload(const OrderedJson &payload)
{
    m_prec->setText(payloadText(payload, "prec"));
    // Only the CVa is read with a third argument, "2", the text the constructor starts it with.
    m_cva->setText(payloadText(payload, "cva", QStringLiteral("2")));
    m_lin->setText(payloadText(payload, "lin"));
}

void ElisaTabState::clearInputs()
{
    // Both lists are emptied, but the CVa keeps its text.
    m_prec->setText(QString());
    m_lin->setText(QString());
}

// ---- the screen -----------------------------------------------------------------------------------

ElisaTab::ElisaTab(QWidget *parent) : ToolTab(QStringLiteral("elisaTab"), parent)
{
    m_state = new ElisaTabState(this);
    // The precision card holds its replicate field, then the CVa field, then the results part, in
    // the order they are added.
    AppCard *prec = addInputCard(QStringLiteral("biotech"), QStringLiteral("دقت (Precision)"), QString(), {},
                                 m_state->precController());
    prec->setObjectName(QStringLiteral("precisionCard"));
    prec->body()->addWidget(m_state->cvaController());
    m_precResults = newPart(prec);
    AppCard *lin = addInputCard(QStringLiteral("show_chart"), QStringLiteral("خطی‌بودن (رقت سریالی ۱:۲)"),
                                QStringLiteral("میانگین هر رقت را به‌ترتیب (از غلیظ به رقیق) وارد کنید"), {},
                                m_state->linController());
    lin->setObjectName(QStringLiteral("dilutionCard"));
    m_linResults = newPart(lin);
    placeRecords(m_state->records());
    connect(m_state, &ElisaTabState::inputsChanged, this, &ElisaTab::refresh);
    refresh();
}

void ElisaTab::refresh()
{
    const ElisaCalc c = m_state->calc();
    showFieldMessage(m_state->cvaController(), {c.cvaMessage});
    showFieldMessage(m_state->precController(), {toolText::unreadablePieces(c.precDropped),
                                                 c.precisionOutOfRange() ? toolText::outOfRange(c.precOutOfRangePieces) : QString()});
    showFieldMessage(m_state->linController(), {toolText::unreadablePieces(c.linDropped),
                                                c.dilutionsOutOfRange() ? toolText::outOfRange(c.linOutOfRangePieces) : QString()});

    // The precision part is rebuilt from scratch on every refresh, while the dilution table is
    // kept in place.
    clearPart(m_precResults);
    // clearPart deletes the table, so the pointer must be reset with it. Otherwise the next
    // refresh would call setRows on a deleted table.
    const auto dropLinTable = [this] {
        clearPart(m_linResults);
        m_linTable = nullptr;
    };
    // When renewResults says no, both parts and the kept results go; the precision part is already
    // empty at this point.
    if (!renewResults(c.outOfRange())) {
        dropLinTable();
        dropKeptResults();
        return;
    }
    if (c.hasPrecision()) {
        auto *tiles = new QWidget(m_precResults);
        auto *flow = new FlowLayout(tiles, 10, 10);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(kv(QStringLiteral("Mean"), fixedNum(c.precision.mean, 3), tiles));
        flow->addWidget(kv(QStringLiteral("SD"), fixedNum(c.precision.sd, 4), tiles));
        flow->addWidget(kv(QStringLiteral("CV%"), fixedNum(c.precision.cv, 2), tiles));
        // The Mean, SD and CV tiles show even when unjudged; only the verdict badge waits for
        // precisionJudged.
        if (c.precisionJudged())
            flow->addWidget(badge(c.precision.ok, QStringLiteral("CV خارج از حد"), QStringLiteral("دقت قابل قبول"), tiles));
        m_precResults->layout()->addWidget(tiles);
    }
    if (c.hasDilutions()) {
        QList<QStringList> rows;
        QList<bool> verdicts;
        const QStringList labels = ElisaTabState::dilutionLabels(int(c.dilutions.size()));
        for (int i = 0; i < int(c.dilutions.size()); ++i) {
            const ElisaLinPoint &d = c.dilutions[i];
            rows << QStringList{labels[i], fixedNum(d.mean, 3), fixedNum(d.expected, 3), fixedNum(d.recovery, 1)};
            // A dilution list with dropped pieces still shows its rows, but gets an empty verdict
            // list.
            if (c.linWhole)
                verdicts << d.ok;
        }
        // The table stays from one change to the next and changes only what changed.
        if (!m_linTable) {
            m_linTable = new ResultsTable({QStringLiteral("رقت"), QStringLiteral("Mean"), QStringLiteral("Expected"),
                                           QStringLiteral("Recovery (٪)")},
                                          m_linResults);
            m_linResults->layout()->addWidget(m_linTable);
        }
        m_linTable->setRows(rows, verdicts);
    } else {
        // With no dilutions the table is removed and its pointer reset, so the next dilutions
        // build a new one.
        dropLinTable();
    }
    if (c.dilutions.size() >= 2)
        showChartCard(QStringLiteral("نمودار Recovery (٪) در برابر رقت"), ValidationChartModel::elisa(c.dilutions));
    else
        dropChartCard();
}

} // namespace qc
