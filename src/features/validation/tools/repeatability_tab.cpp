/*
 * Runs the repeatability tool: it computes N, mean, SD, CV, minimum and maximum for one column of
 * values, and judges the CV against an allowed limit. RepeatabilityTabState holds the CV and data
 * fields and borrows the record title field as the test name. It also keeps a per-test memory of
 * CV limits in a database setting, read once by loadCvMap and updated by rememberCv. Only the
 * user's own edits of the test name or the CV read or write that memory, while every change,
 * including one made by code, triggers a recalculation. RepeatabilityTab::refresh shows the stats
 * and a verdict or not-valid badge. reportFor and notValidReason rebuild the same result from
 * stored texts.
 */
#include "features/validation/tools/repeatability_tab.h"

#include "core/constants/qc_verdict.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/json_text.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "core/widgets/widget_pieces.h"
#include "features/validation/tools/tool_pieces.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace qc {

namespace {

using Json = nlohmann::ordered_json;

// The CV limit as the verdict takes it: a number the program carries, above 0. An empty field,
// 0 or below, or text the range rule refuses (readParam gives no value then) sets none, and none
// is remembered or filled in either.
std::optional<double> limitOf(std::optional<double> value)
{
    // Examples: 5 gives 5, while 0, -3 or no value give nothing. Only a value Numbers::carried
    // accepts can pass, so the verdict and the memory share one rule.
    return value && Numbers::carried(*value) && *value > 0 ? value : std::nullopt;
}

// The members of a stored memory text that are limits (see limitOf); anything that is not an
// object reads as empty.
Json numericMembers(const std::optional<QString> &text)
{
    Json out = Json::object();
    // An empty or missing stored text gives an empty object without parsing.
    if (!text || text->trimmed().isEmpty())
        return out;
    // The parse is called with exceptions turned off. A malformed text gives a value that is not
    // an object, so it also reads as empty.
    const Json parsed = Json::parse(text->toStdString(), nullptr, false);
    if (!parsed.is_object())
        return out;
    for (const auto &[key, value] : parsed.items()) {
        // Members that are not numbers, and numbers limitOf refuses, are skipped. A bad entry in
        // the stored memory therefore never reaches the CV field.
        if (!value.is_number())
            continue;
        if (const std::optional<double> limit = limitOf(value.get<double>()))
            out[key] = *limit;
    }
    return out;
}

} // namespace

QList<double> RepeatabilityResult::zScores() const
{
    QList<double> z;
    // When the SD is 0 (all values equal, or a single value), every score is 0 instead of dividing
    // by zero. Otherwise, mean 10 and SD 2 give value 14 a score of 2.
    for (double v : values)
        z << (stats.sd == 0.0 ? 0.0 : (v - stats.mean) / stats.sd);
    return z;
}

std::optional<QString> RepeatabilityResult::notValid() const
{
    // Only a count that is too small makes the result not valid. The reason names the minimum and
    // the count read, for example "n/minimum".
    if (!few)
        return std::nullopt;
    return QStringLiteral("کمتر از %1 داده (%2/%1)").arg(RepeatabilityTabState::minCount).arg(stats.n);
}

RepeatabilityTabState::RepeatabilityTabState(QWidget *tab) : QObject(tab), m_tab(tab)
{
    // The field gets no change callback here. Its signals are connected by hand below, to tell
    // code-made changes from user edits.
    m_cv = numField(QStringLiteral("CV مجاز %"), {}, 130, tab);
    m_cv->setObjectName(QStringLiteral("cvField"));
    m_data = new DataField(QStringLiteral("داده‌ها"), QStringLiteral("26 26 27 26 ..."), 5, tab);
    m_data->setObjectName(QStringLiteral("dataField"));
    m_records = new SavableToolState(*this, tab);
    // The test name is the records' title field. Typing it both names a saved record and picks a
    // remembered CV limit.
    m_test = m_records->titleController();
    m_test->setFixedWidth(220);

    connect(m_data, &DataField::changed, this, &RepeatabilityTabState::inputsChanged);
    connect(m_cv->edit(), &QLineEdit::textChanged, this, &RepeatabilityTabState::inputsChanged);
    // textChanged fires for every change, including loading a record or filling in a remembered
    // CV, so the results always follow the fields.
    connect(m_test->edit(), &QLineEdit::textChanged, this, &RepeatabilityTabState::inputsChanged);
    // Only the user's own edits read or write the memory: loading a record sets the fields too.
    connect(m_test->edit(), &QLineEdit::textEdited, this, &RepeatabilityTabState::onTestChanged);
    // textEdited fires only for the user's typing. A CV filled in by onTestChanged or loaded from
    // a record is therefore not stored again.
    connect(m_cv->edit(), &QLineEdit::textEdited, this, &RepeatabilityTabState::rememberCv);
}

RepeatabilityResult RepeatabilityTabState::calc(const QString &data, const QString &cv)
{
    RepeatabilityResult r;
    const NumberList list = readNums(data);
    r.values = list.values;
    r.dropped = list.dropped;
    r.readWhole = list.whole();
    // The statistics are computed even when pieces were dropped. judged() and the other flags
    // decide what is shown.
    r.stats = Stats::compute(r.values);
    r.outOfRangePieces = list.outOfRange;
    // Non-finite statistics count as out of range too, for example when a sum of very large values
    // overflows to infinity.
    r.outOfRange = !list.outOfRange.isEmpty()
                   || !(std::isfinite(r.stats.mean) && std::isfinite(r.stats.sd) && std::isfinite(r.stats.cv));
    // An empty field, or a limit of 0 or below, sets no limit; letters refuse.
    const ParamReading limit = readParam(cv, std::nullopt);
    r.cvMessage = limit.message;
    r.limit = limitOf(limit.value);
    // This is true only when a number was read but is 0 or below. That case gets its own field
    // message in refresh, while an empty field sets no limit without a message.
    r.cvNotAboveZero = !r.limit && limit.value.has_value();
    if (r.limit && r.hasResults() && r.judged()) {
        // A negative mean gives a negative CV: the spread is judged by its size. A mean of 0 with
        // any spread has no meaningful CV and is not accepted.
        if (r.stats.mean == 0.0 && r.stats.sd > 0.0)
            r.accepted = false;
        else
            r.accepted = std::abs(r.stats.cv) <= *r.limit;
    }
    // Set only when the data was read whole and there are at least 2 values but fewer than
    // minCount. A single value is never called too few.
    r.few = r.readWhole && r.stats.n >= 2 && r.stats.n < minCount;
    return r;
}

RepeatabilityResult RepeatabilityTabState::calc() const
{
    return calc(m_data->text(), m_cv->text());
}

QString RepeatabilityTabState::testKey(const QString &name)
{
    // Names are compared trimmed and in lower case, so " Glucose " and "glucose" share one
    // remembered limit.
    return name.trimmed().toLower();
}

QCoro::Task<> RepeatabilityTabState::loadCvMap()
{
    // The guard is taken before the await. The tab may be destroyed while the database read is
    // pending, and then no member may be touched.
    QPointer<RepeatabilityTabState> self(this);
    if (!AppRegistry::hasCurrent())
        co_return;
    QCoro::Task<std::optional<QString>> read = AppRegistry::current().database().getSetting(settingsKey());
    const std::optional<QString> text = co_await std::move(read);
    if (!self)
        co_return;
    // Limits set in this session before the read finished override the stored ones, so a limit
    // typed early is not lost when the map loads.
    Json merged = numericMembers(text);
    for (const auto &[key, value] : m_setHere.items())
        merged[key] = value;
    m_cvMap = std::move(merged);
    m_cvMapLoaded = true;
}

void RepeatabilityTabState::onTestChanged()
{
    const std::string key = testKey(m_test->text()).toStdString();
    // A remembered limit fills the CV field only when the field is empty and the name is known. A
    // limit the user already typed is never replaced.
    if (key.empty() || !m_cvMap.contains(key) || !m_cv->text().trimmed().isEmpty())
        return;
    // setText fires textChanged but not textEdited, so the results refresh and the value is not
    // written back.
    m_cv->setText(trimNum(m_cvMap.at(key).get<double>()));
}

void RepeatabilityTabState::rememberCv()
{
    const QString key = testKey(m_test->text());
    // Read as the verdict reads it: a limit the tool refuses to judge by is not remembered either.
    const std::optional<double> cv = limitOf(readParam(m_cv->text(), std::nullopt).value);
    // With no test name, or a limit limitOf refuses, nothing is remembered.
    if (key.isEmpty() || !cv)
        return;
    const std::string k = key.toStdString();
    // m_setHere records this session's limits for loadCvMap to merge over the stored text if that
    // read is still pending.
    m_cvMap[k] = *cv;
    m_setHere[k] = *cv;
    if (!AppRegistry::hasCurrent())
        return;
    // The stored memory gains this member in the same job that reads it: a write never drops
    // what another write (or a read still on its way) holds.
    const double value = *cv;
    // The write runs detached. Any failure is reported with the given message near the parent
    // widget, and the edit itself is never blocked.
    startDetached(qobject_cast<QWidget *>(parent()), QStringLiteral("CV مجاز برای دفعه\u200cی بعد ذخیره نشد"),
                  AppRegistry::current().database().updateSetting(settingsKey(), [k, value](std::optional<QString> stored) {
            // The stored text is read again inside the update and only this member is replaced, so
            // limits saved for other tests are kept.
            Json memory = numericMembers(stored);
            memory[k] = value;
            return JsonText::write(memory);
        }));
}

QString RepeatabilityTabState::reportTitle()
{
    return QStringLiteral("تکرارپذیری (Repeatability)");
}

std::optional<ToolReport> RepeatabilityTabState::buildReport() const
{
    return reportFor(m_data->text(), m_cv->text());
}

std::optional<ToolReport> RepeatabilityTabState::reportFor(const QString &data, const QString &cv)
{
    const RepeatabilityResult r = calc(data, cv);
    // A report needs results within range and fully read data. A missing limit still gives a
    // report with statistics only.
    if (!r.hasResults() || !r.judged())
        return std::nullopt;
    const StatResult &s = r.stats;
    const QString cv2 = fixedNum(s.cv, 2);
    ToolReport report;
    report.title = reportTitle();
    report.headline = plainJoinedParts({QStringLiteral("n=%1").arg(s.n), QStringLiteral("CV=%1%").arg(cv2)});
    report.accepted = r.accepted;
    // The not-valid reason is set when there are too few values, even if the CV is within the
    // limit.
    report.notValid = r.notValid();
    // Too few values: a CV within the limit is no acceptable precision.
    if (r.accepted)
        report.verdict = *r.accepted && !r.few ? QStringLiteral("دقت قابل قبول — CV برابر %1% و در حد مجاز است").arg(cv2)
                         : *r.accepted        ? QStringLiteral("CV برابر %1% و در حد مجاز است").arg(cv2)
                                              : QStringLiteral("CV برابر %1% و بیشتر از حد مجاز است").arg(cv2);
    // The limit is printed as the number read. When none is set, a "not set" text appears instead
    // of a blank.
    report.params = {{QStringLiteral("CV مجاز"),
                      r.limit ? trimNum(*r.limit) + QStringLiteral("%") : QStringLiteral("تعیین نشده")}};
    report.results = {{QStringLiteral("تعداد داده (N)"), QString::number(s.n)},
                      {QStringLiteral("میانگین (Mean)"), fixedNum(s.mean, 3)},
                      {QStringLiteral("انحراف معیار (SD)"), fixedNum(s.sd, 4)},
                      {QStringLiteral("CV%"), fixedNum(s.cv, 3)},
                      {QStringLiteral("کمینه"), fixedNum(s.min, 2)},
                      {QStringLiteral("بیشینه"), fixedNum(s.max, 2)}};
    ReportTable table;
    table.title = QStringLiteral("داده‌ها");
    table.columns = {QStringLiteral("#"), QStringLiteral("مقدار"), QStringLiteral("Z")};
    // The z-scores use the same mean and SD as the printed results. With an SD of 0, every z is
    // printed as 0.
    const QList<double> z = r.zScores();
    for (qsizetype i = 0; i < r.values.size(); ++i)
        table.rows << QStringList{QString::number(i + 1), trimNum(r.values[i]), fixedNum(z[i], 2)};
    report.tables = {table};
    report.chartTitle = QStringLiteral("نمودار مقادیر تکرار");
    // Values are plotted by their position (1, 2, 3 …), not against another measurement.
    report.indexX = true;
    QList<QPointF> points;
    for (qsizetype i = 0; i < r.values.size(); ++i)
        points << QPointF(double(i + 1), r.values[i]);
    report.series = {PdfSeries(points, QColor(0x25, 0x63, 0xEB), true, true, false, 1.1)};
    const QColor amber(0xF5, 0x9E, 0x0B);
    // Reference lines at the mean and at two SDs on either side. For mean 26 and SD 0.5 they lie
    // at 27, 26 and 25.
    report.refLines = {PdfRefLine(s.mean + 2 * s.sd, amber, QStringLiteral("+2SD ") + fixedNum(s.mean + 2 * s.sd, 2), true, 0.8),
                       PdfRefLine(s.mean, QColor(0x93, 0x33, 0xEA), QStringLiteral("Mean ") + fixedNum(s.mean, 2), false, 1.3),
                       PdfRefLine(s.mean - 2 * s.sd, amber, QStringLiteral("-2SD ") + fixedNum(s.mean - 2 * s.sd, 2), true, 0.8)};
    if (r.few)
        report.notes << QStringLiteral("تعداد داده (%1) کمتر از %2 است؛ نتیجه‌ی تکرارپذیری از نظر آماری معتبر نیست. "
                                       "برای نتیجه‌ی قابل اتکا حداقل %2 تکرار انجام دهید.")
                            .arg(s.n)
                            .arg(minCount);
    if (!r.limit)
        report.notes << QStringLiteral("CV مجاز تعیین نشده است؛ فقط شاخص‌های آماری گزارش شده‌اند.");
    // The formula note is added always, after any notes about too few values or a missing limit.
    report.notes << QStringLiteral("ضریب تغییرات (CV) برابر است با انحراف معیار تقسیم بر میانگین، ضرب در ۱۰۰.");
    return report;
}

std::optional<QString> RepeatabilityTabState::notValidReason(const OrderedJson &payload) const
{
    const std::optional<ToolReport> report = reportFor(payloadText(payload, "data"), payloadText(payload, "cv"));
    // Saved records are checked through the report, so a record whose data no longer gives a
    // report has no not-valid reason.
    return report ? report->notValid : std::nullopt;
}

OrderedJson RepeatabilityTabState::payload() const
{
    Json p = Json::object();
    p["data"] = m_data->text().toStdString();
    // Only the data and the limit are saved. The test name belongs to the record's own title.
    p["cv"] = m_cv->text().toStdString();
    return p;
}

void RepeatabilityTabState::applyPayload(const OrderedJson &payload)
{
    m_data->setText(payloadText(payload, "data"));
    m_cv->setText(payloadText(payload, "cv"));
}

void RepeatabilityTabState::clearInputs()
{
    m_data->setText(QString());
    // Both the data and the limit are cleared. A remembered limit can then fill the empty field
    // again when the user next edits the test name.
    m_cv->setText(QString());
}

// ---- the screen -----------------------------------------------------------------------------------

RepeatabilityTab::RepeatabilityTab(QWidget *parent) : ToolTab(QStringLiteral("repeatabilityTab"), parent)
{
    // The test name field comes from the records state, so the state must exist before the input
    // card is built.
    m_state = new RepeatabilityTabState(this);
    addInputCard(QStringLiteral("functions"), QStringLiteral("تکرارپذیری — یک ستون داده وارد کنید"),
                 QStringLiteral("محدودیتی در تعداد داده نیست؛ برای نتیجه‌ی معتبر حداقل 20 داده لازم است. CV مجاز را "
                                "خودتان تعیین کنید؛ برای همان نام تست به خاطر سپرده می‌شود."),
                 {m_state->testField(), m_state->cvController()}, m_state->dataController());
    placeRecords(m_state->records());
    connect(m_state, &RepeatabilityTabState::inputsChanged, this, &RepeatabilityTab::refresh);
    refresh();
    // Read beside the tab's saved records, which say so first when the file cannot be read.
    startDetachedRead(this, QStringLiteral("حدود CV به\u200cخاطرسپرده خوانده نشد"), m_state->loadCvMap());
}

void RepeatabilityTab::refresh()
{
    const RepeatabilityResult r = m_state->calc();
    // The CV field shows readParam's refusal as an error and the not-above-zero case as a second,
    // separate message.
    showFieldMessage(m_state->cvController(), {r.cvMessage},
                     {r.cvNotAboveZero ? QStringLiteral("CV مجاز باید عددی بزرگ‌تر از صفر باشد") : QString()});
    showFieldMessage(m_state->dataController(), {toolText::unreadablePieces(r.dropped),
                                                 r.outOfRange ? toolText::outOfRange(r.outOfRangePieces) : QString()});

    // Unlike the other tools, this refresh returns without calling dropKeptResults.
    if (!renewResults(r.outOfRange) || !r.hasResults())
        return;
    AppCard *card = newResultsCard();
    auto *tiles = new QWidget(card);
    auto *tileFlow = new FlowLayout(tiles, 10, 10);
    tileFlow->setContentsMargins(0, 0, 0, 0);
    tileFlow->addWidget(kv(QStringLiteral("N"), QString::number(r.stats.n), tiles));
    tileFlow->addWidget(kv(QStringLiteral("Mean"), fixedNum(r.stats.mean, 3), tiles));
    tileFlow->addWidget(kv(QStringLiteral("SD"), fixedNum(r.stats.sd, 4), tiles));
    tileFlow->addWidget(kv(QStringLiteral("CV%"), fixedNum(r.stats.cv, 3) + QStringLiteral("٪"), tiles));
    tileFlow->addWidget(kv(QStringLiteral("Min"), fixedNum(r.stats.min, 2), tiles));
    tileFlow->addWidget(kv(QStringLiteral("Max"), fixedNum(r.stats.max, 2), tiles));
    card->body()->addWidget(tiles);
    // A badge appears when there is a verdict or too few values. With no limit and enough values,
    // only the tiles are shown.
    if (r.accepted || r.few) {
        auto *badges = new QWidget(card);
        badges->setObjectName(QStringLiteral("badges"));
        auto *badgeFlow = new FlowLayout(badges, 8, 8);
        badgeFlow->setContentsMargins(0, 0, 0, 0);
        // Too few values: the result is not valid, and that is the verdict shown.
        if (const std::optional<QString> notValid = r.notValid())
            badgeFlow->addWidget(StatusBadge::notValid(*notValid + QStringLiteral(" — ") + QcVerdictX::notValidLabel(), badges));
        else
            badgeFlow->addWidget(badge(*r.accepted, QStringLiteral("CV خارج از حد مجاز"), QStringLiteral("دقت قابل قبول"), badges));
        card->body()->addWidget(badges);
    }
    column()->addResult(card);
}

} // namespace qc
