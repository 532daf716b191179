// The stored JSON forms of a CBC worksheet, as pure functions of the sheet's field texts: the
// payload (the texts as typed) and the summary (each parameter's judgement). Keys keep the
// order written here; every inner object holds the eight parameters in cbcParams order.
#pragma once

#include "core/utils/json_text.h"
#include "features/hematology/hema_calc.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>

namespace qc {

// One text per parameter, in cbcParams order.
using CbcTexts = std::array<QString, cbcParams.size()>;
// One stored text per parameter, in cbcParams order; none where the parameter is missing.
using CbcStoredTexts = std::array<std::optional<QString>, cbcParams.size()>;
// One real per parameter, in cbcParams order.
using CbcReals = std::array<double, cbcParams.size()>;

class HemaForms {
public:
    // {"samples":5,"criticalT":2.78,"day1":{...},"day2":{...}}
    static QString tBrittinPayload(const TBrittinConfig &config, const CbcTexts &day1, const CbcTexts &day2);
    // {"values":{...},"acceptableCv":{...}}
    static QString replicatePayload(const CbcTexts &values, const CbcTexts &acceptableCv);
    // {"run1":{...},"run2":{...}}
    static QString duplicatePayload(const CbcTexts &run1, const CbcTexts &run2);

    // Per parameter {"meanD","sd","tn","pass"}, judged against the sheet's own critical t.
    static nlohmann::ordered_json tBrittinSummary(const TBrittinConfig &config, const CbcTexts &day1,
                                                  const CbcTexts &day2);
    // Per parameter {"n","mean","sd","cv","pass"}, judged against the limit in force.
    static nlohmann::ordered_json replicateSummary(const CbcTexts &values, const CbcReals &limits);
    // Per parameter {"sd","twoSd","pass"}.
    static nlohmann::ordered_json duplicateSummary(const CbcTexts &run1, const CbcTexts &run2);

    // A stored T-Brittin entry whose days differ by the same non-zero amount in every pair: it
    // fails with tn 0 on record, and its tn is shown as "∞".
    static bool tnUnbounded(const nlohmann::ordered_json &entry);

    // Compact text, non-ASCII as itself. Throws JsonEncodeError for a NaN or an infinity
    // anywhere in the value (the encoder would write null for it).
    static QString write(const nlohmann::ordered_json &value);

    // The texts of payload[key] per parameter, for loading a sheet back: none for a missing
    // object, parameter or null; a value that is not a text gives its JSON text.
    static CbcStoredTexts fieldTexts(const nlohmann::ordered_json &payload, const char *key);
};

} // namespace qc
