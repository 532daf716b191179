#include "core/utils/text.h"

#include <QTextBoundaryFinder>

namespace qc {

QString firstCharacter(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    const qsizetype end = finder.toNextBoundary();
    return s.left(end > 0 ? end : 1);
}

} // namespace qc
