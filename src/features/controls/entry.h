// One control result (one row of entries).
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qc {

struct Entry {
    qint64 id = 0;
    double value = 0;
    qint64 enteredAt = 0;
    // Not confirmed: shown, but kept out of every calculation.
    bool isRejected = false;
    // Stored QcVerdict name; none until the lot and analyte have a usable profile.
    std::optional<QString> verdict;
    std::optional<QString> recordedBy;
    std::optional<QString> correctiveAction;

    bool hasCorrectiveAction() const;

    static Entry fromMap(const QVariantMap &row);
};

} // namespace qc
