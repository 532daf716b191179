#include "core/utils/text.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <functional>

namespace qc {

namespace {
constexpr char16_t kRlm = 0x200F;
constexpr char16_t kLrm = 0x200E;
constexpr char16_t kRli = 0x2067;
constexpr char16_t kLri = 0x2066;
constexpr char16_t kPdi = 0x2069;
constexpr char16_t kFsi = 0x2068;
constexpr char16_t kFigureSpace = 0x2007;

bool isRtlLetter(QChar c)
{
    // A right-to-left mark is no letter: the text after it is what meets the separator.
    return (c.direction() == QChar::DirR || c.direction() == QChar::DirAL) && c.category() != QChar::Other_Format;
}

// Whether a digit of a stretch without Persian letters can be at one of the ends of a run the
// layout shows as a whole: a left-to-right run inside a right-to-left line shows its last
// character at the side its first one is written on, and a number beside a space starts a run of
// its own, so any digit at a word's edge counts.
bool digitAtWordEdge(QStringView stretch)
{
    QString s;
    for (const QChar c : stretch)
        if (c.category() != QChar::Other_Format)
            s += c;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!s[i].isDigit())
            continue;
        if (i == 0 || s[i - 1].isSpace() || i + 1 == s.size() || s[i + 1].isSpace())
            return true;
    }
    return false;
}

// The stretch of a part that faces the separator after it: from its last Persian letter on.
bool digitMayEnd(const QString &part)
{
    qsizetype i = part.size();
    while (i > 0 && !isRtlLetter(part[i - 1]))
        --i;
    return digitAtWordEdge(QStringView(part).mid(i));
}

// The stretch of a part that faces the separator before it: up to its first Persian letter.
bool digitMayStart(const QString &part)
{
    qsizetype i = 0;
    while (i < part.size() && !isRtlLetter(part[i]))
        ++i;
    return digitAtWordEdge(QStringView(part).left(i));
}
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

QString rtlParagraphs(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = rtlLine(line);
    return lines.join(QLatin1Char('\n'));
}

QString hintText(const QString &hint)
{
    QStringList lines = hint.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (hasPersian(line) && !line.isRightToLeft())
            line = rtlLine(line);
    return lines.join(QLatin1Char('\n'));
}

QString ltrSpan(const QString &text)
{
    return text.isEmpty() ? text : QChar(kLri) + text + QChar(kPdi);
}

namespace {
// The text with every match of the pattern replaced by what `replaced` makes of it.
QString withMatches(const QString &text, const QRegularExpression &pattern,
                    const std::function<QString(const QString &)> &replaced)
{
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        out += replaced(m.captured());
        copied = m.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

// Every match of the pattern kept whole and left to right.
QString ltrMatches(const QString &text, const QRegularExpression &pattern)
{
    return withMatches(text, pattern, ltrSpan);
}
} // namespace

QString ltrNumbers(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("[-\u2212+]?[0-9]+(?:[.,:/][0-9]+)*(?:[eE][-+]?[0-9]+)?[%\u066A]?"));
    return ltrMatches(text, number);
}

QString numberSpan(const QString &number)
{
    return ltrSpan(number);
}

namespace {
// A Latin term ending in a percent sign ("CV٪", "TE%").
const QRegularExpression &percentTerm()
{
    // A whole term (no letter or digit before it), not one already kept whole in an isolate of
    // its own, so that a text passed through the rules twice keeps one isolate per term.
    static const QRegularExpression term(
        QStringLiteral("(?<![A-Za-z0-9\u2066])[A-Za-z][A-Za-z0-9]*[%\u066A](?!\u2069)"));
    return term;
}
} // namespace

bool holdsPercentTerm(const QString &text) { return percentTerm().match(text).hasMatch(); }

QString persianSentence(const QString &text)
{
    // Latin names listed with the Persian comma ("RBC، Hb، Plt"): without isolates the layout
    // makes one left-to-right run of the whole list, so it would be read from its last name.
    static const QRegularExpression list(QStringLiteral("[A-Za-z][A-Za-z0-9]*(?:\u060C [A-Za-z][A-Za-z0-9]*)+"));
    static const QString comma = QStringLiteral("\u060C ");
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QString listed = withMatches(line, list, [](const QString &names) {
            QStringList each = names.split(comma);
            for (QString &name : each)
                name = ltrSpan(name);
            return each.join(comma);
        });
        line = ltrMatches(listed, percentTerm());
        if (hasPersian(line))
            line = rtlLine(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString labelText(const QString &label)
{
    if (!holdsPercentTerm(label))
        return label;
    // A sign after a Latin term is a neutral: inside a right-to-left line it goes to the line's
    // side of the term unless the term and its sign are kept together.
    return hasPersian(label) ? persianSentence(label) : ltrSpan(label);
}

Qt::LayoutDirection userTextDirection(const QString &text)
{
    return hasPersian(text) ? Qt::RightToLeft : Qt::LeftToRight;
}

QString nameSpan(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QChar(userTextDirection(text) == Qt::RightToLeft ? kRli : kLri) + text + QChar(kPdi);
}

QString tooltipText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

bool hasPersian(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), isRtlLetter);
}

QString userSentence(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // A later line is a paragraph of its own: its mark sets its direction where the line
        // is laid out by its own letters.
        if (i > 0)
            out += QLatin1Char('\n') + QChar(hasPersian(line) ? kRlm : kLrm);
        out += nameSpan(line);
    }
    return out;
}

QString tileLabelText(const QString &label)
{
    // Within a Persian label, its Latin terms with a percent sign each whole ("CV% (مجاز 5.0)").
    const QString kept = hasPersian(label) ? ltrMatches(label, percentTerm()) : label;
    return QChar(kRlm) + nameSpan(kept) + QStringLiteral(":");
}

QString tileValueText(const QString &value)
{
    if (value.isEmpty())
        return value;
    return hasPersian(value) ? rtlLine(ltrNumbers(value)) : QChar(kLrm) + value;
}

QString userText(const QString &text)
{
    if (text.isEmpty())
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.isEmpty() ? line : QChar(hasPersian(line) ? kRlm : kLrm) + nameSpan(line);
    return lines.join(QLatin1Char('\n'));
}

namespace {
bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == kFsi || u == kLri || u == kRli || u == kPdi || u == kLrm || u == kRlm;
}
} // namespace

QString partSpan(const QString &part)
{
    if (part.isEmpty())
        return part;
    const QChar first = part.front();
    if ((first == QChar(kFsi) || first == QChar(kLri) || first == QChar(kRli)) &&
        part.indexOf(QChar(kPdi)) == part.size() - 1)
        return part;
    if (std::any_of(part.cbegin(), part.cend(), isDirectionMark))
        return QChar(kRli) + part + QChar(kPdi);
    return nameSpan(part);
}

namespace {
QString joined(const QStringList &parts, char16_t separator, bool shown)
{
    QString out;
    if (shown && !parts.isEmpty())
        out += QChar(kRlm);
    const QString *previous = nullptr;
    for (const QString &part : parts) {
        if (previous) {
            const QChar gap = shown && (digitMayEnd(*previous) || digitMayStart(part)) ? QChar(kFigureSpace) : QChar(u' ');
            out += gap;
            out += QChar(separator);
            out += gap;
        }
        out += shown ? partSpan(part) : part;
        previous = &part;
    }
    return out;
}
} // namespace

QString joinedParts(const QStringList &parts, char16_t separator)
{
    return joined(parts, separator, true);
}

QString listedParts(const QStringList &parts)
{
    if (parts.isEmpty())
        return QString();
    QString out{QChar(kRli)};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("، ");
        out += partSpan(parts.at(i));
    }
    return out + QChar(kPdi);
}

QString plainJoinedParts(const QStringList &parts, char16_t separator)
{
    return joined(parts, separator, false);
}

QString withVisibleSeparators(const QString &line, char16_t separator)
{
    // A headline stored by an earlier version may hold figure spaces for its gaps.
    QString plain = line;
    const QString wide = QString(QChar(kFigureSpace)) + QChar(separator) + QChar(kFigureSpace);
    const QString narrow = QLatin1Char(' ') + QChar(separator) + QLatin1Char(' ');
    plain.replace(wide, narrow);
    return joinedParts(plain.split(narrow), separator);
}

QString messageText(const QString &text)
{
    QString isolated;
    isolated.reserve(text.size() + 8);
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(QChar(u'«'), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QChar(u'»'), open + 1);
        if (close < 0)
            break;
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        isolated += QStringView(text).mid(from, open + 1 - from);
        const bool already = !name.isEmpty() && (name.front() == QChar(kFsi) || name.front() == QChar(kLri) ||
                                                 name.front() == QChar(kRli));
        isolated += already ? name.toString() : nameSpan(name.toString());
        isolated += QChar(u'»');
        from = close + 1;
    }
    isolated += QStringView(text).mid(from);
    QStringList lines = isolated.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (hasPersian(line))
            line = rtlLine(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString withoutDirectionMarks(QString text)
{
    text.remove(QChar(kFsi));
    text.remove(QChar(kRli));
    text.remove(QChar(kLrm));
    text.remove(QChar(kRlm));
    text.remove(QChar(kLri));
    text.remove(QChar(kPdi));
    return text;
}

} // namespace qc
