/*
 * Turns the two columns of texts typed for each CBC parameter into a live result line, a stored
 * summary and advice, for three sheet kinds: T-Brittin, duplicate and replicate. The base
 * WorksheetTabState checks each text with message, calls the subclass's summarize and judge, and
 * drops any parameter whose fields are refused or that gets no verdict before the remaining
 * summary goes to HemaRecommendations. Static helpers rebuild a sheet from a stored test type and
 * payload, so a saved row gets the same advice and the same list of parameters without data as a
 * live sheet. The replicate sheet also keeps remembered CV limits in cvDefaults, which are read
 * from and written to a setting held as a JSON object.
 */
#include "features/hematology/worksheet_tab_state.h"

#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "features/hematology/hema_test_types.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace qc {

using nlohmann::ordered_json;

namespace {

// A replicate result with at least 2 but fewer than this many values still shows its figures, but
// gets shortCount and counts as not valid once stored.
constexpr int kMinReplicateValues = 20;

// Numbers, Latin words and "=" inside the right-to-left line read in their own order.
ResultItem plain(const QString &text)
{
    return {ltrSpan(text), ResultItem::Kind::plain};
}

// Used for the one figure a verdict rests on: tn, 2SD or CV.
ResultItem emphasis(const QString &text)
{
    return {ltrSpan(text), ResultItem::Kind::emphasis};
}

} // namespace

QString WorksheetTabState::notANumberText(const QString &piece)
{
    return Numbers::notANumberMessage(piece);
}

QString WorksheetTabState::outOfRangeText(const QString &piece)
{
    return Numbers::outOfRangeMessage(piece);
}

// The base sheet checks both sides the same way, and side is unused. The first piece parseList
// drops is reported ahead of any out-of-range piece, so a text with both kinds shows the
// not-a-number message.
QString WorksheetTabState::message(int, const QString &text) const
{
    QStringList dropped;
    QStringList outOfRange;
    Numbers::parseList(text, &dropped, &outOfRange);
    if (!dropped.isEmpty())
        return notANumberText(dropped.first());
    return outOfRange.isEmpty() ? QString() : outOfRangeText(outOfRange.first());
}

// Side 0 checks the first text and side 1 the second, so a subclass's per-side rules (the
// replicate limit field) apply here too.
bool WorksheetTabState::refused(const QString &first, const QString &second) const
{
    return !message(0, first).isEmpty() || !message(1, second).isEmpty();
}

ordered_json WorksheetTabState::summary(const CbcTexts &first, const CbcTexts &second) const
{
    // Keys in summarize's result are the cbcParams names. A parameter with a refused field loses
    // its key, so no figures built from a text with errors are stored or advised on.
    ordered_json judged = summarize(first, second);
    for (std::size_t i = 0; i < cbcParams.size(); ++i) {
        if (refused(first[i], second[i]))
            judged.erase(std::string(cbcParams[i].name.data(), std::size_t(cbcParams[i].name.size())));
    }
    return judged;
}

HemaAdvice WorksheetTabState::advice(const CbcTexts &first, const CbcTexts &second) const
{
    return adviceOn(summary(first, second), first, second);
}

// judged is taken by value so keys can be erased from it. Each parameter whose view is not shown,
// or shown without a verdict, goes into leftOut and is removed from judged. A judged value that is
// not an object is passed on with only leftOut filled.
HemaAdvice WorksheetTabState::adviceOn(ordered_json judged, const CbcTexts &first, const CbcTexts &second) const
{
    QStringList leftOut;
    for (std::size_t i = 0; i < cbcParams.size(); ++i) {
        const ParamView v = view(i, first[i], second[i]);
        if (v.shown && v.judged)
            continue;
        leftOut << QString(cbcParams[i].name);
        if (judged.is_object())
            judged.erase(std::string(cbcParams[i].name.data(), std::size_t(cbcParams[i].name.size())));
    }
    return HemaRecommendations::forType(m_testType, judged, leftOut);
}

namespace {

// The sheet of a stored type with its texts read back from the payload; none for a type without a
// sheet of its own, or a payload that does not hold the sheet's texts.
struct StoredSheet {
    std::unique_ptr<WorksheetTabState> sheet;
    CbcTexts texts[2];
};

// Only the four known test types rebuild a sheet. Any other type returns none before the payload
// is read.
std::optional<StoredSheet> storedSheet(const QString &testType, const QString &payload)
{
    StoredSheet out;
    if (testType == hemaTestType::tBrittin5)
        out.sheet = std::make_unique<TBrittinTabState>(TBrittinConfig::fiveSamples(), testType);
    else if (testType == hemaTestType::tBrittin10)
        out.sheet = std::make_unique<TBrittinTabState>(TBrittinConfig::tenSamples(), testType);
    else if (testType == hemaTestType::duplicate)
        out.sheet = std::make_unique<DuplicateCbcTabState>();
    else if (testType == hemaTestType::replicate)
        out.sheet = std::make_unique<ReplicateCbcTabState>();
    if (!out.sheet)
        return std::nullopt;
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // object, so holds fails and none is returned.
    const ordered_json stored = ordered_json::parse(payload.toStdString(), nullptr, false);
    const auto holds = [&](const char *key) {
        const auto object = stored.is_object() ? stored.find(key) : stored.end();
        return stored.is_object() && object != stored.end() && object->is_object();
    };
    // Only the first side's key is required. A missing second side, or any missing parameter, is
    // read back as an empty text.
    if (!holds(out.sheet->field(0).key))
        return std::nullopt;
    for (int side = 0; side < 2; ++side) {
        const CbcStoredTexts read = HemaForms::fieldTexts(stored, out.sheet->field(side).key);
        for (std::size_t i = 0; i < cbcParams.size(); ++i)
            out.texts[side][i] = read[i].value_or(QString());
    }
    return out;
}

} // namespace

// Without a rebuilt sheet there are no views to check, so the stored summary goes to the advice as
// it stands, with nothing left out.
HemaAdvice WorksheetTabState::storedAdvice(const QString &testType, const QString &payload, const ordered_json &summary)
{
    // A sheet stored without its texts (or of another form) keeps the advice on what it holds.
    const std::optional<StoredSheet> stored = storedSheet(testType, payload);
    if (!stored)
        return HemaRecommendations::forType(testType, summary);
    return stored->sheet->adviceOn(summary, stored->texts[0], stored->texts[1]);
}

// Returns the summary keys whose parameter had no verdict. A key naming a parameter of the rebuilt
// sheet is decided by that sheet's view of the stored texts.
QSet<QString> WorksheetTabState::storedWithoutData(const QString &testType, const QString &payload,
                                                  const ordered_json &summary)
{
    QSet<QString> out;
    if (!summary.is_object())
        return out;
    const std::optional<StoredSheet> stored = storedSheet(testType, payload);
    for (auto it = summary.begin(); it != summary.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        std::optional<bool> judged;
        for (std::size_t i = 0; stored && i < cbcParams.size(); ++i) {
            if (name == cbcParams[i].name) {
                const ParamView v = stored->sheet->view(i, stored->texts[0][i], stored->texts[1][i]);
                judged = v.shown && v.judged;
            }
        }
        // Used when there is no sheet or the key is not a parameter. Every type but replicate
        // counts as judged. Replicate needs a numeric n of at least 2, so {"WBC":{"n":1}} puts WBC
        // in the set.
        if (!judged) {
            const auto n = it->is_object() ? it->find("n") : it->end();
            judged = testType != hemaTestType::replicate
                     || (it->is_object() && n != it->end() && n->is_number() && n->get<double>() >= 2);
        }
        if (!*judged)
            out.insert(name);
    }
    return out;
}

// True only for a replicate object whose numeric n lies in [2, kMinReplicateValues). For example,
// n=12 is true, while n=1 and n=20 are false; an n below 2 is treated as having no data instead.
bool WorksheetTabState::storedNotValid(const QString &testType, const ordered_json &result)
{
    if (testType != hemaTestType::replicate || !result.is_object())
        return false;
    const auto n = result.find("n");
    return n != result.end() && n->is_number() && n->get<double>() >= 2 && n->get<double>() < kMinReplicateValues;
}

QString WorksheetTabState::fewValuesText(int n)
{
    // With n=12 this reads the minimum of 20 and the count as 12/20.
    return QStringLiteral("کمتر از %1 داده (%2/%1)").arg(kMinReplicateValues).arg(n);
}

// When a shown line has a refused field, a sheet that pairs values by position shows nothing at
// all. Other sheets keep their figures but lose the verdict, the pass and fail texts, the short
// count and any alert items, so adviceOn leaves them out.
ParamView WorksheetTabState::view(std::size_t param, const QString &first, const QString &second) const
{
    ParamView v = judge(param, first, second);
    if (!v.shown || !refused(first, second))
        return v;
    if (pairsByPosition())
        return ParamView{};
    v.judged = false;
    v.pass = false;
    v.passText.clear();
    v.failText.clear();
    v.shortCount.reset();
    v.items.removeIf([](const ResultItem &item) { return item.kind == ResultItem::Kind::alert; });
    return v;
}

// ---- T-Brittin ---------------------------------------------------------------

TBrittinTabState::TBrittinTabState(TBrittinConfig config, QString testType)
    // The rule is kept on one line (no break at its blanks) so that it reads whole.
    : WorksheetTabState(std::move(testType), hemaTBrittinTitle(config),
                        QStringLiteral("تصدیق کالیبراسیون CBC با %1 نمونه در دو روز. برای هر پارامتر مقادیر روز اول و "
                                       "روز دوم را وارد کنید (با فاصله جدا شوند). قبولی وقتی است که %2.")
                            .arg(QString::number(config.samples),
                                 ltrSpan(QStringLiteral("tn\u00A0≤\u00A0") + Numbers::fixed(config.criticalT, 2))),
                        {QStringLiteral("روز اول"), "day1", 1, false}, {QStringLiteral("روز دوم"), "day2", 1, false}),
      config(config)
{
}

QString TBrittinTabState::payload(const CbcTexts &first, const CbcTexts &second) const
{
    return HemaForms::tBrittinPayload(config, first, second);
}

ordered_json TBrittinTabState::summarize(const CbcTexts &first, const CbcTexts &second) const
{
    return HemaForms::tBrittinSummary(config, first, second);
}

// Each day's text is read with carriedList, and the pair is tested against config.criticalT. At
// least two values are needed before any line shows.
ParamView TBrittinTabState::judge(std::size_t, const QString &first, const QString &second) const
{
    const TBrittinParamResult r =
        HemaCalc::tBrittinParam(Numbers::carriedList(first), Numbers::carriedList(second), config.criticalT);
    ParamView v;
    v.shown = r.n >= 2;
    if (!v.shown)
        return v;
    v.items = {
        plain(QStringLiteral("n=") + QString::number(r.n)),
        {QStringLiteral("میانگین ") + ltrSpan(QStringLiteral("d=") + Numbers::significant(r.meanD, 3)), ResultItem::Kind::plain},
        plain(QStringLiteral("SD=") + Numbers::significant(r.sd, 3)),
        // A shift without spread has no finite tn.
        emphasis(QStringLiteral("tn=") + (r.tnUnbounded() ? QStringLiteral("∞") : Numbers::fixed(r.tn, 3))),
    };
    v.pass = r.pass;
    v.passText = QStringLiteral("تأیید کالیبراسیون");
    v.failText = QStringLiteral("اختلاف معنادار");
    return v;
}

// ---- duplicate -----------------------------------------------------------------

DuplicateCbcTabState::DuplicateCbcTabState()
    : WorksheetTabState(hemaTestType::duplicate, hemaDuplicateTitle(),
                        QStringLiteral("مطابق فرم Duplicate: هر هفته چند نمونه CBC دوتایی خوانده می\u200cشود. مقادیر "
                                       "«نمونه اول» و «نمونه دوم» را به\u200cترتیب وارد کنید. %1، %2 و اگر اختلاف بیش از "
                                       "۲SD باشد احتمال خطای تصادفی وجود دارد.")
                            .arg(ltrSpan(QStringLiteral("d=|نمونه۱−نمونه۲|")), ltrSpan(QStringLiteral("SD=√(Σd²/2n)"))),
                        {QStringLiteral("نمونه اول"), "run1", 1, false}, {QStringLiteral("نمونه دوم"), "run2", 1, false})
{
}

QString DuplicateCbcTabState::payload(const CbcTexts &first, const CbcTexts &second) const
{
    return HemaForms::duplicatePayload(first, second);
}

ordered_json DuplicateCbcTabState::summarize(const CbcTexts &first, const CbcTexts &second) const
{
    return HemaForms::duplicateSummary(first, second);
}

ParamView DuplicateCbcTabState::judge(std::size_t, const QString &first, const QString &second) const
{
    // The line shows once there is at least one difference between the two runs.
    const DuplicateParamResult r = HemaCalc::duplicateParam(Numbers::carriedList(first), Numbers::carriedList(second));
    ParamView v;
    v.shown = !r.diffs.isEmpty();
    if (!v.shown)
        return v;
    v.items = {
        plain(QStringLiteral("SD=") + Numbers::significant(r.sd, 3)),
        emphasis(QStringLiteral("2SD=") + Numbers::significant(r.twoSd, 3)),
    };
    // Counts pairs whose difference flagged out of limits. The alert item it adds is one of the
    // items view removes when a field is refused.
    const qsizetype flagged = r.flags.count(true);
    if (flagged > 0)
        v.items.append({rtlLine(QString::number(flagged) + QStringLiteral(" نمونه خارج از حد")), ResultItem::Kind::alert});
    v.pass = r.pass;
    v.passText = QStringLiteral("قبول");
    v.failText = QStringLiteral("مردود");
    return v;
}

// ---- replicate -------------------------------------------------------------------

ReplicateCbcTabState::ReplicateCbcTabState()
    : WorksheetTabState(hemaTestType::replicate, hemaReplicateTitle(),
                        QStringLiteral("تکرارپذیری (Precision): برای هر پارامتر مقادیر تکرار را وارد کنید (محدودیتی در "
                                       "تعداد نیست؛ برای نتیجه\u200cی معتبر حداقل 20 داده لازم است). قبولی وقتی است که "
                                       "CV٪ کمتر از حد مجاز باشد. حد CV٪ هر پارامتر را خودتان تعیین کنید؛ مقدار "
                                       "واردشده برای دفعات بعد ذخیره می\u200cشود."),
                        {QStringLiteral("مقادیر تکرار"), "values", 1, false},
                        {QStringLiteral("حد ") + ltrSpan(QStringLiteral("CV٪")), "acceptableCv", 0, true})
{
}

QString ReplicateCbcTabState::payload(const CbcTexts &values, const CbcTexts &limits) const
{
    return HemaForms::replicatePayload(values, limits);
}

ordered_json ReplicateCbcTabState::summarize(const CbcTexts &values, const CbcTexts &limits) const
{
    // The stored summary uses the same limit as the live line: the typed limit if it reads as a
    // number, otherwise the remembered or built-in default.
    CbcReals inForce{};
    for (std::size_t i = 0; i < cbcParams.size(); ++i)
        inForce[i] = limitInForce(i, limits[i]);
    return HemaForms::replicateSummary(values, inForce);
}

ParamView ReplicateCbcTabState::judge(std::size_t param, const QString &values, const QString &limit) const
{
    const ReplicateParamResult r = HemaCalc::replicateParam(Numbers::carriedList(values), limitInForce(param, limit));
    ParamView v;
    v.shown = r.n >= 2;
    if (!v.shown)
        return v;
    v.items = {
        plain(QStringLiteral("n=") + QString::number(r.n)),
        {QStringLiteral("میانگین=") + ltrSpan(Numbers::significant(r.mean, 2)), ResultItem::Kind::plain},
        plain(QStringLiteral("SD=") + Numbers::significant(r.sd, 3)),
        emphasis(QStringLiteral("CV=") + Numbers::significant(r.cv, 2) + QStringLiteral("٪")),
    };
    v.pass = r.pass;
    v.passText = QStringLiteral("دقت قابل قبول");
    v.failText = rtlLine(QStringLiteral("CV خارج از حد"));
    // shortCount is set only when 2 ≤ n < 20, because lines with n below 2 returned earlier.
    if (r.n < kMinReplicateValues)
        v.shortCount = r.n;
    return v;
}

QString ReplicateCbcTabState::cvMessage()
{
    return QStringLiteral("حد CV٪ باید عددی بزرگ\u200cتر از صفر باشد.");
}

// Side 0 holds the value list and uses the base check. Side 1 is the limit: empty is accepted
// because a default then applies, while "0", "-3" or "abc" get cvMessage.
QString ReplicateCbcTabState::message(int side, const QString &text) const
{
    if (side == 0)
        return WorksheetTabState::message(side, text);
    const NumberInput limit = Numbers::read(text);
    if (limit.status == NumberStatus::Empty)
        return {};
    if (limit.status == NumberStatus::OutOfRange)
        return Numbers::outOfRangeMessage(text);
    return limit.ok() && limit.value > 0 ? QString() : cvMessage();
}

// A remembered limit with the parameter's name wins. Failing that, the parameter's built-in
// defaultCv applies.
double ReplicateCbcTabState::defaultCv(std::size_t param) const
{
    for (const auto &[name, limit] : cvDefaults) {
        if (name == cbcParams[param].name)
            return limit;
    }
    return cbcParams[param].defaultCv;
}

// Only whether the text reads as a number matters here. Empty or unreadable text falls back to
// defaultCv.
double ReplicateCbcTabState::limitInForce(std::size_t param, const QString &limitText) const
{
    const NumberInput limit = Numbers::read(limitText);
    return limit.ok() ? limit.value : defaultCv(param);
}

QString ReplicateCbcTabState::limitText(double limit)
{
    return Numbers::format(limit);
}

// Text that is not a JSON object, malformed text included, gives none. Members that are not
// numbers are skipped, so {"WBC":3,"X":"a"} gives [("WBC",3)], and "{}" gives an empty list rather
// than none.
std::optional<std::vector<std::pair<QString, double>>> ReplicateCbcTabState::readCvSetting(const QString &text)
{
    const ordered_json parsed = ordered_json::parse(text.toStdString(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    std::vector<std::pair<QString, double>> limits;
    for (const auto &[name, value] : parsed.items()) {
        if (value.is_number())
            limits.emplace_back(QString::fromStdString(name), value.get<double>());
    }
    return limits;
}

QString ReplicateCbcTabState::writeCvSetting(const std::vector<std::pair<QString, double>> &limits)
{
    // ordered_json keeps insertion order. If a name is repeated, the later limit overwrites the
    // earlier one in place.
    ordered_json o = ordered_json::object();
    for (const auto &[name, limit] : limits)
        o[name.toStdString()] = limit;
    return HemaForms::write(o);
}

// An existing name is updated where it stands, so the order of cvDefaults, and of the setting
// written from it, is kept. A new name goes to the end.
void ReplicateCbcTabState::setCvDefault(const QString &name, double limit)
{
    for (auto &[existing, value] : cvDefaults) {
        if (existing == name) {
            value = limit;
            return;
        }
    }
    cvDefaults.emplace_back(name, limit);
}

} // namespace qc
