/*
 * Prepares mixed Persian, Latin and numeric text for the PDF writer. pdfFa swaps half-spaces for
 * thin spaces. It converts a number run to Persian digits only when the run is one space away from
 * an Arabic-script letter and touches no Latin word character. It also puts a mark in front of
 * text that would otherwise start left to right. pdfFaDigits converts every digit, pdfCell sends
 * table values through pdfFa, and the two Rtl helpers mirror row cells and re-key column widths.
 */
#include "core/pdf/pdf_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace qc {
namespace {

constexpr char16_t kZwnj = 0x200C;
constexpr char16_t kThinSpace = 0x2009;
constexpr char16_t kRlm = 0x200F;
constexpr char16_t kLrm = 0x200E;

bool isArabicLetter(char16_t c)
{
    return (c >= 0x0621 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3) || c == 0x06D5
        || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

// The marks that set the direction of what follows them; they print nothing.
bool isDirectionMark(char16_t c) { return c == kRlm || c == kLrm; }

bool isLatinLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool isLatinWordChar(char16_t c) { return isLatinLetter(c) || (c >= u'0' && c <= u'9') || c == u'_'; }

// Decides on the first strong character: an Arabic-script letter or U+200F answers false, and a
// Latin letter or U+200E answers true. Digits, spaces and punctuation are skipped, and text with
// neither kind answers false.
bool firstStrongIsLatin(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isArabicLetter(c) || c == kRlm)
            return false;
        if (isLatinLetter(c) || c == kLrm)
            return true;
    }
    return false;
}

const QRegularExpression &numberRun()
{
    // Matches runs such as "-12.5%", "1402/05/01" or "10:30": an optional leading minus, digits
    // with '.', ':', '/' or '-' only between digits, and an optional trailing percent. A final '.'
    // after "12." stays outside the run.
    static const QRegularExpression re(QStringLiteral("-?[0-9](?:[0-9.:/\\-]*[0-9])?%?"));
    return re;
}

QString persianNumber(QStringView match)
{
    QString out;
    out.reserve(match.size());
    for (const QChar ch : match) {
        const char16_t c = ch.unicode();
        if (c >= u'0' && c <= u'9')
            out.append(QChar(char16_t(0x06F0 + (c - u'0'))));
        else if (c == u'%')
            out.append(QChar(char16_t(0x066A)));
        else
            out.append(ch);
    }
    return out;
}

} // namespace

QString pdfFa(const QString &input)
{
    QString text = input;
    text.replace(QChar(kZwnj), QChar(kThinSpace));
    // Text with no Arabic-script letter returns here with only the half-space change: its ASCII
    // digits stay and no mark is added.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isArabicLetter(c.unicode()); }))
        return text;

    // A number's neighbours are read past the direction marks a line was composed with (a mark
    // that keeps a number's sign in front): the marks print nothing, so the number prints the
    // digits it would print without them. An isolate is no mark: a number inside a typed name's
    // isolate has the name's edges for neighbours, and keeps its digits as typed.
    const qsizetype n = text.size();
    // before gives the index preceding i once any direction marks are skipped, or -1 at the start;
    // after gives the first non-mark index from i onward, or n at the end.
    const auto before = [&](qsizetype i) {
        while (i > 0 && isDirectionMark(text[i - 1].unicode()))
            --i;
        return i - 1;
    };
    const auto after = [&](qsizetype i) {
        while (i < n && isDirectionMark(text[i].unicode()))
            ++i;
        return i;
    };
    QString out;
    // One slot beyond the input length leaves room for the right-to-left mark that may be
    // prepended at the end.
    out.reserve(n + 1);
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = numberRun().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        const qsizetype end = m.capturedEnd();
        const qsizetype left = before(start);
        const qsizetype right = after(end);
        const bool latinBefore = left >= 0 && isLatinWordChar(text[left].unicode());
        const bool latinAfter = right < n && isLatinWordChar(text[right].unicode());
        bool convert = false;
        // A Latin letter, digit or underscore touching the run, as in "v2", keeps the run in ASCII
        // digits.
        if (!latinBefore && !latinAfter) {
            const qsizetype word = left >= 0 ? before(left) : -1;
            const qsizetype next = right < n ? after(right + 1) : n;
            // The neighbour must be exactly one space with an Arabic letter beyond it. A letter, a
            // space, then "25" converts; "25" glued directly to the letter, or two spaces away
            // from it, does not.
            const bool persianBefore = word >= 0 && text[left] == u' ' && isArabicLetter(text[word].unicode());
            const bool persianAfter = next < n && text[right] == u' ' && isArabicLetter(text[next].unicode());
            convert = persianBefore || persianAfter;
        }
        if (!convert)
            continue;
        out.append(QStringView(text).mid(copied, start - copied));
        out.append(persianNumber(QStringView(text).mid(start, end - start)));
        copied = end;
    }
    out.append(QStringView(text).mid(copied));
    // Text already led by U+200F is not marked a second time, because that mark is then its first
    // strong character.
    if (firstStrongIsLatin(out))
        out.prepend(QChar(kRlm));
    return out;
}

// Unlike pdfFa, this ignores what surrounds a digit, leaves '%' as it is and adds no mark.
QString pdfFaDigits(const QString &text)
{
    QString out = text;
    for (QChar &ch : out) {
        const char16_t c = ch.unicode();
        if (c >= u'0' && c <= u'9')
            ch = QChar(char16_t(0x06F0 + (c - u'0')));
    }
    return out;
}

QString pdfCell(int /*column*/, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    return pdfFa(value.toString());
}

QList<QStringList> pdfRtlRows(const QList<QStringList> &rows)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const QStringList &row : rows)
        out.append(QStringList(row.crbegin(), row.crend()));
    return out;
}

QMap<int, double> pdfRtlWidths(const QMap<int, double> &widths, int columnCount)
{
    QMap<int, double> out;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        out.insert(columnCount - 1 - it.key(), it.value());
    return out;
}

} // namespace qc
