/*
 * Lists one lot's figures in a fixed order: the target mean and SD only where the profile holds
 * them, then always the data's mean, SD and CV%.
 */
#include "features/biochemistry/lot_figures.h"

#include "core/utils/numbers.h"
#include "core/utils/stat_text.h"

namespace qc {

QList<LotFigure> lotFigures(const StatResult &data, const std::optional<LotProfile> &profile)
{
    using Kind = LotFigure::Kind;
    QList<LotFigure> out;
    // Target figures are always known, with two decimals. A profile with an SD but no mean still
    // adds its SD.
    if (profile && profile->mean)
        out << LotFigure{Kind::targetMean, figureNames::targetMean, figureNames::targetMean,
                         Numbers::figure(*profile->mean, 2), true};
    if (profile && profile->sd)
        out << LotFigure{Kind::targetSd, figureNames::targetSd, figureNames::targetSdShort,
                         Numbers::figure(*profile->sd, 2), true};
    // The data mean is known from one value (n > 0). Known-ness for SD and CV comes from
    // spreadKnown, and their text from spreadText.
    out << LotFigure{Kind::dataMean, figureNames::dataMean, figureNames::dataMean, statText(data, data.mean, 2),
                     data.n > 0};
    out << LotFigure{Kind::dataSd, figureNames::dataSd, figureNames::dataSdShort, spreadText(data, data.sd, 2),
                     spreadKnown(data)};
    out << LotFigure{Kind::dataCv, figureNames::dataCv, figureNames::dataCv, spreadText(data, data.cv, 2),
                     spreadKnown(data)};
    return out;
}

} // namespace qc
