/*
 * Reads a finished PDF as raw bytes. A regular-expression scan splits it into numbered objects
 * with their dictionaries and Flate-decoded streams, and the public functions walk that map. Type0
 * fonts are joined to their descendant's /W array and their ToUnicode CMap, and each page's
 * content stream is traced through its text, colour and painting operators. searchable folds text
 * the same way on both sides of a comparison.
 */
#include "support/pdf_glyphs.h"

#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <map>

namespace qc::test {
namespace {

struct PdfObject {
    QByteArray dict;    // the text before "stream" (or the whole object)
    QByteArray stream;  // decoded; empty when there is none
};

QByteArray inflate(const QByteArray &raw)
{
    // qUncompress wants the expected size in front; it grows its buffer past a short guess.
    QByteArray sized(4, '\0');
    // The guess is eight times the compressed size plus 64, capped at 1 << 26, so a 1000-byte
    // stream claims 8064 bytes.
    qToBigEndian<quint32>(quint32(std::min<qsizetype>(raw.size() * 8 + 64, 1 << 26)), sized.data());
    return qUncompress(sized + raw);
}

// Objects are found in file order, and a later object with the same number replaces the earlier
// one. An indirect /Length is resolved only after the whole file is read, since its object may
// come later.
std::map<int, PdfObject> readObjects(const QByteArray &pdf)
{
    static const QRegularExpression header(QStringLiteral("(\\d+)\\s+0\\s+obj\\b"));
    // The optional second group marks an indirect length such as /Length 12 0 R.
    static const QRegularExpression length(QStringLiteral("/Length\\s+(\\d+)(\\s+0\\s+R)?"));
    // Latin-1 keeps one character per byte, so offsets in the text are offsets in the bytes.
    const QString text = QString::fromLatin1(pdf);
    std::map<int, PdfObject> objects;
    std::map<int, int> pendingLengths;  // object -> the object holding its stream length
    std::map<int, qsizetype> streamStarts;
    qsizetype at = 0;
    while (true) {
        const QRegularExpressionMatch m = header.match(text, at);
        if (!m.hasMatch())
            break;
        const int number = m.captured(1).toInt();
        const qsizetype bodyStart = m.capturedEnd();
        const qsizetype end = text.indexOf(QLatin1String("endobj"), bodyStart);
        const qsizetype streamAt = text.indexOf(QLatin1String("stream"), bodyStart);
        PdfObject object;
        if (streamAt >= 0 && (end < 0 || streamAt < end)) {
            object.dict = pdf.mid(bodyStart, streamAt - bodyStart);
            // Six skips the keyword "stream", and the CR and LF checks skip the end of line after
            // it, whether CRLF or a bare LF.
            qsizetype data = streamAt + 6;
            if (data < pdf.size() && pdf[data] == '\r')
                ++data;
            if (data < pdf.size() && pdf[data] == '\n')
                ++data;
            const QRegularExpressionMatch len = length.match(QString::fromLatin1(object.dict));
            qsizetype size = -1;
            if (len.hasMatch() && len.captured(2).isEmpty())
                size = len.captured(1).toLongLong();
            if (size >= 0) {
                object.stream = pdf.mid(data, size);
                // Jumping past the data keeps stream bytes that happen to read like an "N 0 obj"
                // header from being taken as one.
                at = data + size;
            } else {
                // The length is another object, perhaps further on: read to "endstream" now and
                // trim to the length once it is known.
                const qsizetype stop = text.indexOf(QLatin1String("endstream"), data);
                object.stream = pdf.mid(data, (stop < 0 ? pdf.size() : stop) - data);
                // With no /Length at all, the stream stays as read up to endstream, untrimmed.
                if (len.hasMatch())
                    pendingLengths[number] = len.captured(1).toInt();
                at = stop < 0 ? pdf.size() : stop;
            }
            streamStarts[number] = data;
        } else {
            object.dict = pdf.mid(bodyStart, (end < 0 ? pdf.size() : end) - bodyStart);
            at = end < 0 ? pdf.size() : end;
        }
        objects[number] = object;
    }
    // The length object's body is its whole text, such as " 1234 ", so trimming and converting it
    // gives the byte count.
    for (const auto &[number, lengthObject] : pendingLengths) {
        const auto it = objects.find(lengthObject);
        if (it != objects.end())
            objects[number].stream.truncate(it->second.dict.trimmed().toLongLong());
    }
    // Decoding comes after trimming, since a stream read up to endstream can carry the end-of-line
    // bytes before that keyword.
    for (auto &[number, object] : objects) {
        if (!object.stream.isEmpty() && object.dict.contains("/FlateDecode"))
            object.stream = inflate(object.stream);
    }
    return objects;
}

int reference(const QByteArray &dict, const char *key)
{
    // The optional bracket lets an array of references give its first one, so "/DescendantFonts
    // [12 0 R]" yields 12. With no match the result is -1, which no object number equals.
    const QRegularExpression re(QStringLiteral("%1\\s*\\[?\\s*(\\d+)\\s+0\\s+R").arg(QRegularExpression::escape(QLatin1String(key))));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The outermost [...] after `key`, or the object it refers to.
QByteArray arrayOf(const QByteArray &dict, const char *key, const std::map<int, PdfObject> &objects)
{
    const qsizetype k = dict.indexOf(key);
    if (k < 0)
        return {};
    qsizetype open = k + qsizetype(strlen(key));
    while (open < dict.size() && (dict[open] == ' ' || dict[open] == '\n' || dict[open] == '\r'))
        ++open;
    // When no bracket follows, the value is taken as a reference. The referenced object's body is
    // then searched again under a made-up key, so an indirect array is read the same way as a
    // direct one.
    if (open >= dict.size() || dict[open] != '[') {
        const int ref = reference(dict, key);
        const auto it = objects.find(ref);
        return it == objects.end() ? QByteArray() : arrayOf("/X " + it->second.dict, "/X", objects);
    }
    // Depth counting steps over nested arrays, as /W holds them; brackets that never close give an
    // empty result.
    int depth = 0;
    for (qsizetype i = open; i < dict.size(); ++i) {
        if (dict[i] == '[')
            ++depth;
        else if (dict[i] == ']' && --depth == 0)
            return dict.mid(open + 1, i - open - 1);
    }
    return {};
}

// The glyph ids of a width array: "c [w ...]" lists from c on, "c1 c2 w" a range.
std::set<int> widthGlyphs(const QByteArray &array)
{
    std::set<int> out;
    QList<QByteArray> tokens;
    QByteArray token;
    for (const char c : array) {
        if (c == '[' || c == ']') {
            if (!token.isEmpty())
                tokens << token;
            tokens << QByteArray(1, c);
            token.clear();
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            if (!token.isEmpty())
                tokens << token;
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.isEmpty())
        tokens << token;
    // Traced on "1 [500 600] 10 20 300": the first group marks glyphs 1 and 2, and the second
    // marks glyphs 10 to 20. Fewer than three tokens left ends the scan.
    for (qsizetype i = 0; i < tokens.size();) {
        const int first = tokens[i].toInt();
        if (i + 1 < tokens.size() && tokens[i + 1] == "[") {
            int id = first;
            for (i += 2; i < tokens.size() && tokens[i] != "]"; ++i)
                out.insert(id++);
            ++i;
        } else if (i + 2 < tokens.size()) {
            for (int id = first; id <= tokens[i + 1].toInt(); ++id)
                out.insert(id);
            i += 3;
        } else {
            break;
        }
    }
    return out;
}

QString utf16(const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString out;
    // The hex is read as big-endian UTF-16 code units: a surrogate pair stays as two units, and an
    // odd last byte is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
    return out;
}

std::map<int, QString> toUnicode(const QByteArray &cmap)
{
    std::map<int, QString> out;
    // The backreference ends each section at its own endbfchar or endbfrange, and the lazy match
    // stops at the first one.
    static const QRegularExpression section(QStringLiteral("begin(bfchar|bfrange)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression hexOrBracket(QStringLiteral("<([0-9A-Fa-f]*)>|\\[|\\]"));
    const QString text = QString::fromLatin1(cmap);
    for (auto it = section.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch s = it.next();
        QList<QString> tokens;
        for (auto t = hexOrBracket.globalMatch(s.captured(2)); t.hasNext();) {
            const QRegularExpressionMatch m = t.next();
            tokens << (m.captured(0).startsWith(QLatin1Char('<')) ? m.captured(1) : m.captured(0));
        }
        if (s.captured(1) == QLatin1String("bfchar")) {
            for (qsizetype i = 0; i + 1 < tokens.size(); i += 2)
                out[tokens[i].toInt(nullptr, 16)] = utf16(tokens[i + 1].toLatin1());
            continue;
        }
        for (qsizetype i = 0; i + 2 < tokens.size();) {
            const int lo = tokens[i].toInt(nullptr, 16);
            const int hi = tokens[i + 1].toInt(nullptr, 16);
            // A bracket after lo and hi gives one text per code in order, and entries past hi are
            // skipped.
            if (tokens[i + 2] == QLatin1String("[")) {
                qsizetype j = i + 3;
                for (int code = lo; j < tokens.size() && tokens[j] != QLatin1String("]"); ++j, ++code) {
                    if (code <= hi)
                        out[code] = utf16(tokens[j].toLatin1());
                }
                i = j + 1;
            } else {
                // Otherwise the last UTF-16 unit rises by one per code, so <0003> <0005> <0041>
                // maps 3, 4 and 5 to A, B and C. An empty destination maps nothing.
                QString dst = utf16(tokens[i + 2].toLatin1());
                for (int code = lo; code <= hi && !dst.isEmpty(); ++code) {
                    out[code] = dst;
                    dst.back() = QChar(char16_t(dst.back().unicode() + 1));
                }
                i += 3;
            }
        }
    }
    return out;
}

} // namespace

QList<PdfFontGlyphs> pdfFontGlyphs(const QByteArray &pdf)
{
    const std::map<int, PdfObject> objects = readObjects(pdf);
    static const QRegularExpression baseFont(QStringLiteral("/BaseFont\\s*/([^\\s/<>\\[\\]]+)"));
    QList<PdfFontGlyphs> out;
    for (const auto &[number, object] : objects) {
        if (!object.dict.contains("/Subtype /Type0") && !object.dict.contains("/Subtype/Type0"))
            continue;
        PdfFontGlyphs font;
        font.baseFont = baseFont.match(QString::fromLatin1(object.dict)).captured(1).toLatin1();
        // A font with no descendant object keeps an empty glyph set, so glyphsWithoutText finds
        // nothing in it. A font with no ToUnicode map has every glyph reported.
        const auto descendant = objects.find(reference(object.dict, "/DescendantFonts"));
        if (descendant != objects.end())
            font.glyphs = widthGlyphs(arrayOf(descendant->second.dict, "/W", objects));
        const auto cmap = objects.find(reference(object.dict, "/ToUnicode"));
        if (cmap != objects.end())
            font.text = toUnicode(cmap->second.stream);
        out << font;
    }
    return out;
}

QList<QList<PdfDrawnGlyph>> pdfPageGlyphs(const QByteArray &pdf)
{
    const std::map<int, PdfObject> objects = readObjects(pdf);
    // The negative lookahead keeps the /Type /Pages tree nodes out.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b(?!s)"));
    static const QSet<QByteArray> shapes{"S", "s", "f", "F", "f*", "B", "B*", "b", "b*"};
    QList<QList<PdfDrawnGlyph>> pages;
    // The writer numbers its pages' objects in page order.
    for (const auto &[number, object] : objects) {
        if (!page.match(QString::fromLatin1(object.dict)).hasMatch())
            continue;
        const auto content = objects.find(reference(object.dict, "/Contents"));
        QList<PdfDrawnGlyph> glyphs;
        if (content == objects.end()) {
            pages << glyphs;
            continue;
        }
        QList<QByteArray> operands;
        // There is one colour per saved graphics state: q copies the top, and Q drops it but never
        // the base entry. The base entry stays empty until an scn sets it.
        QList<QByteArray> colors{QByteArray()};
        QByteArray font;
        double x = 0, y = 0;
        int shapeCount = 0;
        // simplified() makes every whitespace run one space. A token is an operator unless it
        // starts like a number, name, string or array.
        for (const QByteArray &token : content->second.stream.simplified().split(' ')) {
            if (token.isEmpty())
                continue;
            const char c = token.front();
            const bool operand = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '/' || c == '<' || c == '[';
            if (operand) {
                operands << token;
                continue;
            }
            if (token == "q") {
                colors << colors.back();
            } else if (token == "Q") {
                if (colors.size() > 1)
                    colors.removeLast();
            } else if (token == "scn") {
                // The colour is its operands joined with spaces, so three zeros give "0 0 0".
                colors.back() = operands.join(' ');
            } else if (token == "Tf" && !operands.isEmpty()) {
                font = operands.front();
            } else if (token == "BT" || token == "Tm") {
                x = y = 0;
            } else if (token == "Td" && operands.size() >= 2) {
                x += operands.at(operands.size() - 2).toDouble();
                y += operands.back().toDouble();
            } else if (token == "Tj" && !operands.isEmpty()) {
                // The hex string between < and > is read as one number, so each Tj is taken to
                // draw one glyph: <002A> gives glyph 42.
                const QByteArray hex = operands.back().mid(1, operands.back().size() - 2);
                glyphs << PdfDrawnGlyph{font, hex.toInt(nullptr, 16), x, y, colors.back(), shapeCount};
            } else if (shapes.contains(token)) {
                ++shapeCount;
            }
            // Operands belong to the operator after them, so they are cleared after every
            // operator, known or not.
            operands.clear();
        }
        pages << glyphs;
    }
    return pages;
}

QStringList glyphsWithoutText(const PdfFontGlyphs &font)
{
    QStringList out;
    // Only glyphs in the width array are checked; codes that only the ToUnicode map lists are not.
    for (const int glyph : font.glyphs) {
        if (glyph == 0)
            continue;  // .notdef, which every font program carries first
        const auto it = font.text.find(glyph);
        if (it == font.text.end() || it->second.isEmpty()) {
            out << QStringLiteral("glyph %1 -> nothing").arg(glyph);
            continue;
        }
        for (const QChar c : it->second) {
            if (c.category() == QChar::Other_Control || c.isNull()) {
                out << QStringLiteral("glyph %1 -> U+%2").arg(glyph).arg(c.unicode(), 4, 16, QLatin1Char('0'));
                break;
            }
        }
    }
    return out;
}

QStringList glyphsWithoutText(const QByteArray &pdf)
{
    QStringList out;
    for (const PdfFontGlyphs &font : pdfFontGlyphs(pdf)) {
        for (const QString &glyph : glyphsWithoutText(font))
            out << QString::fromLatin1(font.baseFont) + QStringLiteral(": ") + glyph;
    }
    return out;
}

QStringList textsNotFound(const QString &extracted, const QStringList &wanted)
{
    const QString page = searchable(extracted);
    QStringList out;
    for (const QString &text : wanted) {
        // An empty wanted text folds to empty, which every page contains, so it is never reported.
        if (!page.contains(searchable(text)))
            out << text;
    }
    return out;
}

QString searchable(const QString &text)
{
    QString out;
    bool blank = false;
    for (const QChar c : text.normalized(QString::NormalizationForm_KC)) {
        const char16_t u = c.unicode();
        // A half-space (ZWNJ, or the thin space the reports print for it) is part of its word.
        if (u == 0x200C || u == 0x2009 || u == 0x202F)
            continue;
        // Left-to-right and right-to-left marks, embeddings, overrides and isolates carry no
        // letter.
        if (u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        // A space is written only before the next letter, so leading and trailing spaces vanish: "
        // a \t b " becomes "a b".
        if (blank && !out.isEmpty())
            out.append(QLatin1Char(' '));
        blank = false;
        out.append(c);
    }
    return out;
}

} // namespace qc::test
