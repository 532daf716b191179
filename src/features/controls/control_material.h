// A control material of the biochemistry section (one row of control_materials).
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qc {

struct ControlMaterial {
    qint64 id = 0;
    QString name;
    std::optional<QString> company;
    std::optional<QString> level;
    bool isPinned = false;

    static ControlMaterial fromMap(const QVariantMap &row);
};

} // namespace qc
