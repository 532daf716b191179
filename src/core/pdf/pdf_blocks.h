// The blocks of a PDF page flow. Each block is measured for a width, then painted at a place;
// a block that can split names its pieces ("units": lines, table rows) so the document can break
// it between pages. Sizes in points; "start" is the right edge of a right-to-left page.
#pragma once

#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_fonts.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qc {

struct PdfContext {
    const PdfMetrics &metrics;
    const PdfFonts &fonts;
    double bodyHeight;  // the height a page offers the body, for blocks that must break inside
};

struct PdfTextStyle {
    double size = 10;
    bool bold = false;
    QColor color = Qt::black;
    PdfAlign align = PdfAlign::start;
};

class PdfBlock {
public:
    virtual ~PdfBlock() = default;
    // Width the block would take without wrapping; the offered width when it fills its line.
    virtual double naturalWidth(const PdfContext &context, double offered);
    // Measures the block for `width`; called before any height or paint.
    virtual void layout(const PdfContext &context, double width) = 0;
    // Pieces the document may break between; a block that cannot split has one.
    virtual int unitCount() const { return 1; }
    // Height of units [from, to) painted together on one page (a table adds its header row).
    virtual double pieceHeight(int from, int to) const = 0;
    double height() const { return pieceHeight(0, unitCount()); }
    virtual void paint(PdfCanvas &canvas, QPointF topLeft, int from, int to) const = 0;
    void paint(PdfCanvas &canvas, QPointF topLeft) const { paint(canvas, topLeft, 0, unitCount()); }
    // Space that is dropped when it does not fit at the end of a page.
    virtual bool isSpace() const { return false; }
    // A heading stays on the page of what follows it: when the first pieces of the next block (its
    // first rows or lines, PdfDocument::kKeptPieces of them) would not fit after it, it moves to the
    // next page with them.
    bool keepsWithNext() const { return m_keepWithNext; }
    void setKeepWithNext(bool keep) { m_keepWithNext = keep; }
    // A closing block (the signature lines) never stands alone at the top of a page: when it
    // does not fit after what comes before it, the last piece before it (a table row, a line, a
    // bullet, with a heading that goes with it) moves to the next page with it.
    bool keepsWithPrevious() const { return m_keepWithPrevious; }
    void setKeepWithPrevious(bool keep) { m_keepWithPrevious = keep; }

protected:
    double m_width = 0;
    bool m_keepWithNext = false;
    bool m_keepWithPrevious = false;
};

using PdfBlocks = std::vector<std::unique_ptr<PdfBlock>>;

// A block that is one piece: subclasses give height() and paint the whole.
class PdfSolidBlock : public PdfBlock {
public:
    double pieceHeight(int from, int to) const final { return from < to ? solidHeight() : 0.0; }
    void paint(PdfCanvas &canvas, QPointF topLeft, int from, int to) const final
    {
        if (from < to)
            paintSolid(canvas, topLeft);
    }

protected:
    virtual double solidHeight() const = 0;
    virtual void paintSolid(PdfCanvas &canvas, QPointF topLeft) const = 0;
};

struct PdfBoxStyle {
    QColor background;                // invalid: none
    std::optional<PdfStroke> border;  // none by default
    double radius = 0;
    double inset = 6;
};

// A text paragraph, breakable between its lines.
std::unique_ptr<PdfBlock> pdfParagraph(const QString &text, const PdfTextStyle &style = {});
// A level-0 heading: the text, 1 mm, a 1 pt black rule, 5 mm of space; kept with what follows.
std::unique_ptr<PdfBlock> pdfHeading(const QString &text, const PdfTextStyle &style);
// A section heading: `above` of space, the text, `below` of space; one piece, kept with what follows.
std::unique_ptr<PdfBlock> pdfSectionHeading(const QString &text, const PdfTextStyle &style, double above, double below);
// Blocks stacked inside a background, border and inset; one piece.
std::unique_ptr<PdfBlock> pdfBox(PdfBlocks children, const PdfBoxStyle &style);
// Blocks stacked in a column with nothing around them; one piece.
std::unique_ptr<PdfBlock> pdfColumn(PdfBlocks children);
// A bullet item: a 2 mm black disc on the start side of the text, 2 mm of space below.
std::unique_ptr<PdfBlock> pdfBullet(const QString &text, const PdfTextStyle &style = {});
// One row with a block at each end: `start` at the right, `end` at the left; a long side wraps
// within its share of the row.
std::unique_ptr<PdfBlock> pdfRowEnds(std::unique_ptr<PdfBlock> start, std::unique_ptr<PdfBlock> end, double gap = 12);
// Blocks side by side from the start side at their natural widths, wrapping onto further rows;
// each row's blocks are centred vertically.
std::unique_ptr<PdfBlock> pdfWrapRow(PdfBlocks children, double gap, double rowGap);
// Fixed vertical space.
std::unique_ptr<PdfBlock> pdfSpace(double height);
// A rule across the width.
std::unique_ptr<PdfBlock> pdfRule(double thickness, const QColor &color);
// A block drawn by `paint` on its rectangle: as wide as offered (500 pt when the width offered is
// not finite) unless `fixedWidth` is given.
using PdfPaintFn = std::function<void(PdfCanvas &canvas, const QRectF &rect)>;
std::unique_ptr<PdfBlock> pdfCanvasBlock(double height, PdfPaintFn paint, std::optional<double> fixedWidth = {});

// The widths a canvas block takes: the offered width, or 500 when it is unbounded or not finite.
double pdfOfferedWidth(double offered);

} // namespace qc
