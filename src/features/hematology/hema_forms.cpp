/*
 * Builds the stored JSON of the CBC worksheets from the eight field texts of each part. The
 * payload functions put each text, as typed, under its parameter key inside two named objects
 * placed after any head keys. The summary functions run HemaCalc on the numbers
 * Numbers::carriedList reads from each text and keep a few fields of each result per parameter.
 * fieldTexts reads a payload back into per-parameter texts, and tnUnbounded recognises the stored
 * form of a T-Brittin entry with an unbounded tn.
 */
#include "features/hematology/hema_forms.h"

#include "core/utils/json_text.h"
#include "core/utils/numbers.h"

#include <nlohmann/json.hpp>


namespace qc {

using nlohmann::ordered_json;

namespace {

std::string key(const CbcParam &p)
{
    return std::string(p.name.data(), static_cast<std::size_t>(p.name.size()));
}

ordered_json textsObject(const CbcTexts &texts)
{
    ordered_json o = ordered_json::object();
    for (std::size_t i = 0; i < cbcParams.size(); ++i)
        o[key(cbcParams[i])] = texts[i].toStdString();
    return o;
}

QString twoObjects(ordered_json head, const char *firstKey, const CbcTexts &first, const char *secondKey,
                   const CbcTexts &second)
{
    // ordered_json keeps insertion order, so the two objects follow the head's keys: samples,
    // criticalT, day1, day2 for T-Brittin.
    head[firstKey] = textsObject(first);
    head[secondKey] = textsObject(second);
    return HemaForms::write(head);
}

// One summary entry per parameter, made by entry(i).
template <typename Entry>
ordered_json perParameter(Entry entry)
{
    ordered_json o = ordered_json::object();
    for (std::size_t i = 0; i < cbcParams.size(); ++i)
        o[key(cbcParams[i])] = entry(i);
    return o;
}

} // namespace

QString HemaForms::tBrittinPayload(const TBrittinConfig &config, const CbcTexts &day1, const CbcTexts &day2)
{
    ordered_json head = ordered_json::object();
    head["samples"] = config.samples;
    head["criticalT"] = config.criticalT;
    return twoObjects(std::move(head), "day1", day1, "day2", day2);
}

QString HemaForms::replicatePayload(const CbcTexts &values, const CbcTexts &acceptableCv)
{
    return twoObjects(ordered_json::object(), "values", values, "acceptableCv", acceptableCv);
}

QString HemaForms::duplicatePayload(const CbcTexts &run1, const CbcTexts &run2)
{
    return twoObjects(ordered_json::object(), "run1", run1, "run2", run2);
}

ordered_json HemaForms::tBrittinSummary(const TBrittinConfig &config, const CbcTexts &day1, const CbcTexts &day2)
{
    // The limit is the sheet's criticalT, not criticalT() of the pair count, so a five-sample
    // sheet judges at 2.78 however many pairs are typed.
    return perParameter([&](std::size_t i) {
        const TBrittinParamResult r =
            HemaCalc::tBrittinParam(Numbers::carriedList(day1[i]), Numbers::carriedList(day2[i]), config.criticalT);
        ordered_json e = ordered_json::object();
        e["meanD"] = r.meanD;
        e["sd"] = r.sd;
        e["tn"] = r.tn;
        e["pass"] = r.pass;
        return e;
    });
}

ordered_json HemaForms::replicateSummary(const CbcTexts &values, const CbcReals &limits)
{
    return perParameter([&](std::size_t i) {
        // limits[i] is the allowed CV% of parameter i, in the same cbcParams order as values.
        const ReplicateParamResult r = HemaCalc::replicateParam(Numbers::carriedList(values[i]), limits[i]);
        ordered_json e = ordered_json::object();
        e["n"] = r.n;
        e["mean"] = r.mean;
        e["sd"] = r.sd;
        e["cv"] = r.cv;
        e["pass"] = r.pass;
        return e;
    });
}

ordered_json HemaForms::duplicateSummary(const CbcTexts &run1, const CbcTexts &run2)
{
    return perParameter([&](std::size_t i) {
        const DuplicateParamResult r =
            HemaCalc::duplicateParam(Numbers::carriedList(run1[i]), Numbers::carriedList(run2[i]));
        // Only sd, twoSd and pass are kept; the differences and per-pair flags are not stored.
        ordered_json e = ordered_json::object();
        e["sd"] = r.sd;
        e["twoSd"] = r.twoSd;
        e["pass"] = r.pass;
        return e;
    });
}

bool HemaForms::tnUnbounded(const ordered_json &entry)
{
    if (!entry.is_object())
        return false;
    const auto pass = entry.find("pass");
    const auto tn = entry.find("tn");
    // Needs a boolean false and a numeric tn equal to 0: a passing entry with tn 0 (all
    // differences 0), a text "false" or a missing field gives false.
    return pass != entry.end() && pass->is_boolean() && !pass->get<bool>() && tn != entry.end() && tn->is_number()
        && tn->get<double>() == 0.0;
}

QString HemaForms::write(const ordered_json &value)
{
    return JsonText::write(value);
}

CbcStoredTexts HemaForms::fieldTexts(const ordered_json &payload, const char *objectKey)
{
    CbcStoredTexts texts;
    if (!payload.is_object())
        return texts;
    const auto object = payload.find(objectKey);
    if (object == payload.end() || !object->is_object())
        return texts;
    for (std::size_t i = 0; i < cbcParams.size(); ++i) {
        const auto value = object->find(key(cbcParams[i]));
        // A missing key and a null are both left unset, unlike a stored empty string, which comes
        // back as an empty text.
        if (value == object->end() || value->is_null())
            continue;
        // Any other value comes back as its compact JSON text, such as a number stored instead of
        // a string.
        texts[i] = value->is_string() ? QString::fromStdString(value->get<std::string>()) : JsonText::write(*value);
    }
    return texts;
}

} // namespace qc
