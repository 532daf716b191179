// The statistical profile of one analyte in one lot (one row of lot_profiles).
#pragma once

#include <QVariantMap>

#include <optional>

namespace qc {

struct LotProfile {
    qint64 id = 0;
    std::optional<double> mean;
    std::optional<double> sd;
    std::optional<double> target;
    bool isManual = false;

    static LotProfile fromMap(const QVariantMap &row);
};

} // namespace qc
