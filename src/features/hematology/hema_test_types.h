// The four kinds of saved CBC worksheet: their stored type names, stored titles and the names
// shown to users.
#pragma once

#include "features/hematology/hema_calc.h"

#include <QMap>
#include <QString>

namespace qc {

namespace hemaTestType {
inline constexpr QLatin1String tBrittin5("tbritin5");
inline constexpr QLatin1String tBrittin10("tbritin10");
inline constexpr QLatin1String replicate("replicate");
inline constexpr QLatin1String duplicate("duplicate");
} // namespace hemaTestType

// Type name -> display name: "tbritin5" -> "T-Brittin 5", "replicate" -> "Replicate", ...
// (the replicate and duplicate display names differ from their stored titles).
const QMap<QString, QString> &hemaTestTypeLabels();

// The stored title of a sheet: "T-Brittin 5", "T-Brittin 10", "Replicate CBC", "Duplicate CBC".
QString hemaTBrittinTitle(const TBrittinConfig &config);
QString hemaReplicateTitle();
QString hemaDuplicateTitle();

} // namespace qc
