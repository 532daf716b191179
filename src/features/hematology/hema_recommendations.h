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
    // `leftOut` names the sheet's parameters that were not judged (too few values, or a value
    // that could not be read), which the summary then leaves out: an advice that would speak of
    // every parameter names those it judged and those it left out instead.
    static HemaAdvice forType(const QString &testType, const nlohmann::ordered_json &summary,
                              const QStringList &leftOut = {});

private:
    static HemaAdvice tBrittin(const QString &testType, const nlohmann::ordered_json &summary,
                               const QStringList &leftOut);
    static HemaAdvice duplicate(const nlohmann::ordered_json &summary, const QStringList &leftOut);
    static HemaAdvice replicate(const nlohmann::ordered_json &summary);
    // Names of every judged parameter, and of those whose entry satisfies test, in summary order.
    static QStringList judgedNames(const nlohmann::ordered_json &summary);
    static QStringList failing(const nlohmann::ordered_json &summary,
                               const std::function<bool(const nlohmann::ordered_json &)> &test);
};

} // namespace qc
