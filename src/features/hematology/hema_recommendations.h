// The Persian analysis and recommended actions for one saved or live CBC worksheet summary.
#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <functional>

namespace qc {

struct HemaAdvice {
    QString analysis;     // never empty
    QStringList actions;  // possibly empty
};

class HemaRecommendations {
public:
    // "replicate" and "duplicate" (exactly) choose their advice, any other type the T-Brittin
    // advice. The summary is read in its own key order; entries that are not objects are skipped.
    static HemaAdvice forType(const QString &testType, const nlohmann::ordered_json &summary);

private:
    static HemaAdvice tBrittin(const QString &testType, const nlohmann::ordered_json &summary);
    static HemaAdvice duplicate(const nlohmann::ordered_json &summary);
    static HemaAdvice replicate(const nlohmann::ordered_json &summary);
    // Names of the object entries that satisfy test, in summary order.
    static QStringList failing(const nlohmann::ordered_json &summary,
                               const std::function<bool(const nlohmann::ordered_json &)> &test);
};

} // namespace qc
