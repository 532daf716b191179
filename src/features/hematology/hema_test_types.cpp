/*
 * Supplies the user-facing names of the four worksheet types and the stored titles of their
 * sheets. The T-Brittin title follows the configured sample count; the replicate and duplicate
 * titles are fixed.
 */
#include "features/hematology/hema_test_types.h"

namespace qc {

const QMap<QString, QString> &hemaTestTypeLabels()
{
    // Built on the first call and shared by every later call; it is keyed by the stored type
    // names.
    static const QMap<QString, QString> labels = {
        {hemaTestType::tBrittin5, QStringLiteral("T-Brittin 5")},
        {hemaTestType::tBrittin10, QStringLiteral("T-Brittin 10")},
        {hemaTestType::replicate, QStringLiteral("Replicate")},
        {hemaTestType::duplicate, QStringLiteral("Duplicate")},
    };
    return labels;
}

// The title is built from the sample count, so a config with samples 10 gives "T-Brittin 10".
QString hemaTBrittinTitle(const TBrittinConfig &config)
{
    return QStringLiteral("T-Brittin ") + QString::number(config.samples);
}

QString hemaReplicateTitle()
{
    return QStringLiteral("Replicate CBC");
}

QString hemaDuplicateTitle()
{
    return QStringLiteral("Duplicate CBC");
}

} // namespace qc
