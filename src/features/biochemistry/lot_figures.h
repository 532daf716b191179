// The figures of one lot and analyte as every screen and report names them: the profile's mean and
// SD are the target's, what the included results give is the data's, so that "میانگین" never means
// one number on the page and another in the history or on paper.
#pragma once

#include "core/utils/stats.h"
#include "features/controls/lot_profile.h"

#include <QList>
#include <QString>

#include <optional>

namespace qc {

namespace figureNames {
inline const QString targetMean = QStringLiteral("میانگین هدف");
inline const QString targetSd = QStringLiteral("انحراف معیار هدف");
inline const QString targetSdShort = QStringLiteral("SD هدف");
inline const QString dataMean = QStringLiteral("میانگین داده\u200cها");
inline const QString dataSd = QStringLiteral("انحراف معیار داده\u200cها");
inline const QString dataSdShort = QStringLiteral("SD داده\u200cها");
inline const QString dataCv = QStringLiteral("CV% داده\u200cها");
} // namespace figureNames

// One figure with its name in both lengths (a tile spells the SD out, a table or card writes "SD").
struct LotFigure {
    enum class Kind { targetMean, targetSd, dataMean, dataSd, dataCv };
    Kind kind;
    QString label;
    QString shortLabel;
    QString text;  // two decimals, small values with two significant digits; "-" when not known
    bool known = false;

    // The text followed by the Persian percent sign; "-" alone.
    static QString percent(const QString &text) { return text == QLatin1String("-") ? text : text + QStringLiteral("٪"); }
};

// The target's mean and SD where the profile holds them, then the data's mean, SD and CV% (the CV
// text without its percent sign). The data's mean needs one included value, its SD and CV two:
// with fewer they are not known.
QList<LotFigure> lotFigures(const StatResult &data, const std::optional<LotProfile> &profile);

} // namespace qc
