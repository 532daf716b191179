// What a finished PDF says about the text of its glyphs: for each embedded composite font, the
// glyphs it carries (its width array) and the text its ToUnicode map gives each of them, which is
// what a viewer copies and what a search finds.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <set>

namespace qc::test {

struct PdfFontGlyphs {
    QByteArray baseFont;
    std::set<int> glyphs;           // every glyph id of the width array
    std::map<int, QString> text;    // the ToUnicode map: glyph id -> text
};

// Every Type0 font of the document. Reads uncompressed and Flate streams.
QList<PdfFontGlyphs> pdfFontGlyphs(const QByteArray &pdf);

// One glyph a page draws: the font resource it is drawn in, its glyph id, where the text
// operators put it (device units from the text origin, as the writer's moves add up), the fill
// colour it is drawn in, and how many shapes (strokes and fills) the page painted before it.
struct PdfDrawnGlyph {
    QByteArray font;
    int glyph = 0;
    double x = 0;
    double y = 0;
    QByteArray color;
    int shapesBefore = 0;
};

// The glyphs of every page, pages in order and each page's glyphs in the order drawn. Reads the
// operators Qt's PDF writer uses (q Q cs scn BT Tf Tm Td Tj ET and the path painting ones).
QList<QList<PdfDrawnGlyph>> pdfPageGlyphs(const QByteArray &pdf);

// The glyphs of `font` (.notdef aside) whose text is missing, empty or holds a control character,
// each as "glyph 12 -> U+0009".
QStringList glyphsWithoutText(const PdfFontGlyphs &font);

// The same over every Type0 font of a document, each entry led by its font's name.
QStringList glyphsWithoutText(const QByteArray &pdf);

// The texts of `wanted` that the searchable form of `extracted` does not hold.
QStringList textsNotFound(const QString &extracted, const QStringList &wanted);

// A text as a search compares it: presentation forms folded to their letters (NFKC), direction
// marks and half-spaces (ZWNJ, thin and narrow spaces) dropped, every run of spaces one space.
QString searchable(const QString &text);

} // namespace qc::test
