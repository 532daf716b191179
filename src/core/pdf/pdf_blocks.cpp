/*
 * Builds the document blocks of a PDF page layout and the factory functions that make them. Each
 * block is first asked for its natural width and then laid out at the width it is given, which
 * fixes its height; only after that may it be painted. A paragraph can be painted a range of its
 * lines at a time, while the other blocks derive from PdfSolidBlock and give one height and one
 * paint. Composite blocks lay out, measure and paint their children in turn. Horizontal placement
 * runs from the right: the start side of a row is its right edge.
 */
#include "core/pdf/pdf_blocks.h"

#include <algorithm>
#include <cmath>

namespace qc {
namespace {

// Points per millimetre (72 points to the inch), about 2.835.
constexpr double kMm = 72.0 / 25.4;

QFont styleFont(const PdfContext &context, const PdfTextStyle &style)
{
    return context.fonts.font(style.size, style.bold);
}

// Paints lines [from, to) with line `from` at topLeft: every line is moved up by that line's top,
// so a piece taken from the middle of a paragraph starts at the top of the place it is given. An
// empty range paints nothing.
void paintLines(PdfCanvas &canvas, const PdfTextLayout &text, QPointF topLeft, int from, int to)
{
    if (from >= to)
        return;
    const double shift = text.lineTop(from);
    for (int i = from; i < to; ++i)
        canvas.textLine(text, i, QPointF(topLeft.x(), topLeft.y() - shift));
}

// Text that can be broken between lines: each line is one unit, so a caller can place lines [from,
// to) in different places.
class Paragraph : public PdfBlock {
public:
    Paragraph(QString text, PdfTextStyle style) : m_text(std::move(text)), m_style(style) {}

    // Adds half a point over the measured text width, but never more than was offered.
    double naturalWidth(const PdfContext &context, double offered) override
    {
        return std::min(offered, context.metrics.textWidth(m_text, styleFont(context, m_style)) + 0.5);
    }
    void layout(const PdfContext &context, double width) override
    {
        m_width = width;
        m_layout = context.metrics.layout(m_text, styleFont(context, m_style), m_style.color, m_style.align, width);
    }
    int unitCount() const override { return m_layout->lineCount(); }
    // From the top of the first line to the bottom of the last, so the space after the last line
    // of the piece is left out; an empty range is 0 high.
    double pieceHeight(int from, int to) const override
    {
        if (from >= to)
            return 0;
        return m_layout->lineBottom(to - 1) - m_layout->lineTop(from);
    }
    void paint(PdfCanvas &canvas, QPointF topLeft, int from, int to) const override
    {
        paintLines(canvas, *m_layout, topLeft, from, to);
    }

private:
    QString m_text;
    PdfTextStyle m_style;
    std::shared_ptr<const PdfTextLayout> m_layout;
};

// One piece of text with a 1-point rule under it; the factory marks it to be kept with the next
// block.
class Heading : public PdfSolidBlock {
public:
    Heading(QString text, PdfTextStyle style) : m_text(std::move(text)), m_style(style) {}
    void layout(const PdfContext &context, double width) override
    {
        m_width = width;
        m_layout = context.metrics.layout(m_text, styleFont(context, m_style), m_style.color, m_style.align, width);
    }

protected:
    // Text, 1 mm, the 1-point rule, then 5 mm below it. For text 20 points high this is 20 + 2.835
    // + 1 + 14.17, about 38 points.
    double solidHeight() const override { return m_layout->height() + 1 * kMm + 1 + 5 * kMm; }
    void paintSolid(PdfCanvas &canvas, QPointF topLeft) const override
    {
        paintLines(canvas, *m_layout, topLeft, 0, m_layout->lineCount());
        // The rule's middle, half its 1-point thickness below the 1 mm gap, so the stroke fills
        // exactly the 1 point that solidHeight reserves.
        const double y = topLeft.y() + m_layout->height() + 1 * kMm + 0.5;
        canvas.line(QPointF(topLeft.x(), y), QPointF(topLeft.x() + m_width, y), PdfStroke{Qt::black, 1.0, {}});
    }

private:
    QString m_text;
    PdfTextStyle m_style;
    std::shared_ptr<const PdfTextLayout> m_layout;
};

// Children stacked top to bottom, each at the full inner width, with an optional box style that
// insets them and may draw a rounded rectangle behind them.
class Column : public PdfSolidBlock {
public:
    Column(PdfBlocks children, std::optional<PdfBoxStyle> box) : m_children(std::move(children)), m_box(box) {}

    // The widest child measured against the inner width, plus the inset on both sides, capped at
    // what was offered.
    double naturalWidth(const PdfContext &context, double offered) override
    {
        const double inset = m_box ? m_box->inset : 0;
        double widest = 0;
        for (const auto &child : m_children)
            widest = std::max(widest, child->naturalWidth(context, std::max(0.0, offered - 2 * inset)));
        return std::min(offered, widest + 2 * inset);
    }
    void layout(const PdfContext &context, double width) override
    {
        m_width = width;
        // Kept at least 1 even when the inset on both sides takes the whole width.
        const double inner = std::max(1.0, width - 2 * inset());
        m_contentHeight = 0;
        for (const auto &child : m_children) {
            child->layout(context, inner);
            m_contentHeight += child->height();
        }
    }

protected:
    double inset() const { return m_box ? m_box->inset : 0.0; }
    double solidHeight() const override { return m_contentHeight + 2 * inset(); }
    void paintSolid(PdfCanvas &canvas, QPointF topLeft) const override
    {
        // The rectangle is drawn only when the style has a valid background or a border; a box
        // with neither only insets its children.
        if (m_box && (m_box->background.isValid() || m_box->border))
            canvas.roundedRect(QRectF(topLeft, QSizeF(m_width, solidHeight())), m_box->radius, m_box->background,
                               m_box->border);
        QPointF at = topLeft + QPointF(inset(), inset());
        for (const auto &child : m_children) {
            child->paint(canvas, at);
            at.ry() += child->height();
        }
    }

private:
    PdfBlocks m_children;
    std::optional<PdfBoxStyle> m_box;
    double m_contentHeight = 0;
};

// A text with a disc at its start (right) edge; the text is laid out to the left of the disc and
// the gap.
class Bullet : public PdfSolidBlock {
public:
    Bullet(QString text, PdfTextStyle style) : m_text(std::move(text)), m_style(style) {}
    void layout(const PdfContext &context, double width) override
    {
        m_width = width;
        m_layout = context.metrics.layout(m_text, styleFont(context, m_style), m_style.color, m_style.align,
                                          std::max(1.0, width - kDisc - kGap));
    }

protected:
    static constexpr double kDisc = 2 * kMm;
    static constexpr double kGap = 4;
    // Text height plus 2 mm below it.
    double solidHeight() const override { return m_layout->height() + 2 * kMm; }
    void paintSolid(PdfCanvas &canvas, QPointF topLeft) const override
    {
        // The disc is centred on the middle of the first line, so it stays level with that line
        // when the text wraps.
        const double lineMiddle = topLeft.y() + m_layout->lineHeight(0) / 2;
        canvas.disc(QPointF(topLeft.x() + m_width - kDisc / 2, lineMiddle), kDisc / 2, Qt::black);
        paintLines(canvas, *m_layout, topLeft, 0, m_layout->lineCount());
    }

private:
    QString m_text;
    PdfTextStyle m_style;
    std::shared_ptr<const PdfTextLayout> m_layout;
};

// Two blocks side by side in one row: start at the right edge, end at the left, the gap between
// them, both aligned at the top.
class RowEnds : public PdfSolidBlock {
public:
    RowEnds(std::unique_ptr<PdfBlock> start, std::unique_ptr<PdfBlock> end, double gap)
        : m_start(std::move(start)), m_end(std::move(end)), m_gap(gap)
    {
    }
    void layout(const PdfContext &context, double width) override
    {
        m_width = width;
        // The room both sides share, kept at least 2. For width 300 and gap 10 it is 290: an end
        // of natural width 60 beside a start of 250 keeps 60 and the start gets 230; with both at
        // 250 the end gets max(145, 40) = 145 and the start the other 145.
        const double room = std::max(2.0, width - m_gap);
        const double startNatural = m_start->naturalWidth(context, room);
        const double endNatural = m_end->naturalWidth(context, room);
        // The end side keeps its natural width unless both sides are long; then each gets at least half.
        m_endWidth = std::min(endNatural, std::max(room / 2, room - startNatural));
        // Whatever the end side does not take goes to the start side, even beyond its natural
        // width.
        m_startWidth = room - m_endWidth;
        m_start->layout(context, m_startWidth);
        m_end->layout(context, m_endWidth);
    }

protected:
    double solidHeight() const override { return std::max(m_start->height(), m_end->height()); }
    void paintSolid(PdfCanvas &canvas, QPointF topLeft) const override
    {
        m_start->paint(canvas, topLeft + QPointF(m_width - m_startWidth, 0));
        m_end->paint(canvas, topLeft);
    }

private:
    std::unique_ptr<PdfBlock> m_start, m_end;
    double m_gap;
    double m_startWidth = 0, m_endWidth = 0;
};

// Children placed at their natural widths from the right edge leftwards, wrapping onto a new row
// when the next one no longer fits; each child is centred vertically in its row.
class WrapRow : public PdfSolidBlock {
public:
    WrapRow(PdfBlocks children, double gap, double rowGap) : m_children(std::move(children)), m_gap(gap), m_rowGap(rowGap)
    {
    }
    // The children side by side with one gap between each pair, capped at what was offered; no
    // children gives 0.
    double naturalWidth(const PdfContext &context, double offered) override
    {
        double total = 0;
        for (const auto &child : m_children)
            total += child->naturalWidth(context, offered) + m_gap;
        return std::min(offered, std::max(0.0, total - m_gap));
    }
    void layout(const PdfContext &context, double width) override
    {
        m_width = width;
        m_places.clear();
        m_rows.clear();
        // Distance from the start (right) edge of the place where the next child would go.
        double x = 0;  // distance from the start (right) edge
        Row row;
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            const double w = m_children[i]->naturalWidth(context, width);
            m_children[i]->layout(context, w);
            // A child that is first in its row never wraps, even when it is wider than the row;
            // the 1e-6 keeps a child that fits exactly from wrapping on rounding. For width 100
            // and gap 10, widths 40, 40 and 30 go at 0 and 50 in the first row and at 0 in the
            // second.
            if (x > 0 && x + w > width + 1e-6) {
                m_rows.push_back(row);
                row = Row{};
                x = 0;
            }
            m_places.push_back(Place{x, w, m_rows.size()});
            row.height = std::max(row.height, m_children[i]->height());
            x += w + m_gap;
        }
        // The last row is pushed here, as the loop pushes a row only when a later child wraps.
        if (!m_children.empty())
            m_rows.push_back(row);
        double y = 0;
        for (Row &r : m_rows) {
            r.top = y;
            y += r.height + m_rowGap;
        }
        // The gap after the last row is taken off again; without children the block is 0 high.
        m_height = m_rows.empty() ? 0 : y - m_rowGap;
    }

protected:
    double solidHeight() const override { return m_height; }
    void paintSolid(PdfCanvas &canvas, QPointF topLeft) const override
    {
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            const Place &p = m_places[i];
            const Row &r = m_rows[p.row];
            const double top = r.top + (r.height - m_children[i]->height()) / 2;
            // Offsets from the right are turned into x from the left edge of the block.
            m_children[i]->paint(canvas, topLeft + QPointF(m_width - p.fromStart - p.width, top));
        }
    }

private:
    struct Place {
        double fromStart;
        double width;
        std::size_t row;
    };
    struct Row {
        double top = 0;
        double height = 0;
    };
    PdfBlocks m_children;
    double m_gap, m_rowGap;
    std::vector<Place> m_places;
    std::vector<Row> m_rows;
    double m_height = 0;
};

// Empty vertical space; its natural width of 0 keeps it from widening a column or row it sits in.
class Space : public PdfSolidBlock {
public:
    explicit Space(double h) : m_h(h) {}
    double naturalWidth(const PdfContext &, double) override { return 0; }
    void layout(const PdfContext &, double width) override { m_width = width; }
    bool isSpace() const override { return true; }

protected:
    double solidHeight() const override { return m_h; }
    void paintSolid(PdfCanvas &, QPointF) const override {}

private:
    double m_h;
};

class Rule : public PdfSolidBlock {
public:
    // A horizontal line of thickness t and colour c across the whole width.
    Rule(double t, QColor c) : m_t(t), m_c(c) {}
    void layout(const PdfContext &, double width) override { m_width = width; }

protected:
    double solidHeight() const override { return m_t; }
    void paintSolid(PdfCanvas &canvas, QPointF topLeft) const override
    {
        // The stroke is centred at half the thickness, so it fills the block's height from its
        // top.
        const double y = topLeft.y() + m_t / 2;
        canvas.line(QPointF(topLeft.x(), y), QPointF(topLeft.x() + m_width, y), PdfStroke{m_c, m_t, {}});
    }

private:
    double m_t;
    QColor m_c;
};

// A fixed height handed to a paint function, which is given the block's rectangle; an empty
// function paints nothing.
class CanvasBlock : public PdfSolidBlock {
public:
    CanvasBlock(double h, PdfPaintFn paint, std::optional<double> fixedWidth)
        : m_h(h), m_paint(std::move(paint)), m_fixed(fixedWidth)
    {
    }
    double naturalWidth(const PdfContext &, double offered) override
    {
        return m_fixed ? *m_fixed : pdfOfferedWidth(offered);
    }
    void layout(const PdfContext &, double width) override { m_width = m_fixed ? *m_fixed : pdfOfferedWidth(width); }

protected:
    double solidHeight() const override { return m_h; }
    void paintSolid(PdfCanvas &canvas, QPointF topLeft) const override
    {
        if (m_paint)
            m_paint(canvas, QRectF(topLeft, QSizeF(m_width, m_h)));
    }

private:
    double m_h;
    PdfPaintFn m_paint;
    std::optional<double> m_fixed;
};

} // namespace

// The default: a block takes all the width it is offered.
double PdfBlock::naturalWidth(const PdfContext &, double offered) { return offered; }

// Infinite, NaN, zero or negative widths fall back to 500 points.
double pdfOfferedWidth(double offered)
{
    return std::isfinite(offered) && offered > 0 ? offered : 500.0;
}

std::unique_ptr<PdfBlock> pdfParagraph(const QString &text, const PdfTextStyle &style)
{
    return std::make_unique<Paragraph>(text, style);
}

std::unique_ptr<PdfBlock> pdfHeading(const QString &text, const PdfTextStyle &style)
{
    auto heading = std::make_unique<Heading>(text, style);
    heading->setKeepWithNext(true);
    return heading;
}

// Space above, the text, and space below in one column, marked to be kept with the next block.
std::unique_ptr<PdfBlock> pdfSectionHeading(const QString &text, const PdfTextStyle &style, double above, double below)
{
    PdfBlocks parts;
    parts.push_back(pdfSpace(above));
    parts.push_back(pdfParagraph(text, style));
    parts.push_back(pdfSpace(below));
    auto heading = std::make_unique<Column>(std::move(parts), std::nullopt);
    heading->setKeepWithNext(true);
    return heading;
}

// Same column as pdfColumn, but with a box style for its inset, background, border and radius.
std::unique_ptr<PdfBlock> pdfBox(PdfBlocks children, const PdfBoxStyle &style)
{
    return std::make_unique<Column>(std::move(children), style);
}

std::unique_ptr<PdfBlock> pdfColumn(PdfBlocks children)
{
    return std::make_unique<Column>(std::move(children), std::nullopt);
}

std::unique_ptr<PdfBlock> pdfBullet(const QString &text, const PdfTextStyle &style)
{
    return std::make_unique<Bullet>(text, style);
}

std::unique_ptr<PdfBlock> pdfRowEnds(std::unique_ptr<PdfBlock> start, std::unique_ptr<PdfBlock> end, double gap)
{
    return std::make_unique<RowEnds>(std::move(start), std::move(end), gap);
}

std::unique_ptr<PdfBlock> pdfWrapRow(PdfBlocks children, double gap, double rowGap)
{
    return std::make_unique<WrapRow>(std::move(children), gap, rowGap);
}

std::unique_ptr<PdfBlock> pdfSpace(double height) { return std::make_unique<Space>(height); }

std::unique_ptr<PdfBlock> pdfRule(double thickness, const QColor &color)
{
    return std::make_unique<Rule>(thickness, color);
}

// Without fixedWidth the block takes the offered width, or 500 points when that is not a usable
// width.
std::unique_ptr<PdfBlock> pdfCanvasBlock(double height, PdfPaintFn paint, std::optional<double> fixedWidth)
{
    return std::make_unique<CanvasBlock>(height, std::move(paint), fixedWidth);
}

} // namespace qc
