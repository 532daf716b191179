#include "core/utils/text.h"

#include <QTextBoundaryFinder>

namespace qc {

namespace {
constexpr char16_t kRlm = 0x200F;
constexpr char16_t kLri = 0x2066;
constexpr char16_t kPdi = 0x2069;
constexpr char16_t kFsi = 0x2068;
} // namespace

QString firstCharacter(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    const qsizetype end = finder.toNextBoundary();
    return s.left(end > 0 ? end : 1);
}

QString rtlLine(const QString &text)
{
    if (text.isEmpty() || text.front() == QChar(kRlm))
        return text;
    return QChar(kRlm) + text;
}

QString ltrSpan(const QString &text)
{
    return text.isEmpty() ? text : QChar(kLri) + text + QChar(kPdi);
}

QString nameSpan(const QString &text)
{
    return text.isEmpty() ? text : QChar(kFsi) + text + QChar(kPdi);
}

QString withoutDirectionMarks(QString text)
{
    text.remove(QChar(kFsi));
    text.remove(QChar(kRlm));
    text.remove(QChar(kLri));
    text.remove(QChar(kPdi));
    return text;
}

} // namespace qc
