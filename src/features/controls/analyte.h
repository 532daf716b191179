// An analyte measured on a control material (one row of analytes).
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qc {

struct Analyte {
    qint64 id = 0;
    QString name;
    std::optional<QString> unit;
    // Total allowable error and acceptable CV, both in percent.
    std::optional<double> tea;
    std::optional<double> acceptableCv;

    static Analyte fromMap(const QVariantMap &row);
};

} // namespace qc
