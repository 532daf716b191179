/*
 * Lays out and paints a table block. layout formats every cell, picks column widths, measures each
 * cell's wrapped text, and cuts the rows into units whose heights are summed into a prefix array,
 * so the document can ask the height of any run of units in constant time. paint draws the header
 * at the top of every page's part, then the rows of the given units, then the grid over them.
 * layout must run before unitCount, pieceHeight or paint, and runs again whenever the width or
 * context changes.
 */
#include "core/pdf/pdf_table.h"

#include "core/pdf/pdf_text.h"

#include <algorithm>
#include <numeric>

namespace qc {
namespace {

constexpr double kInset = 5;
constexpr double kGrid = 1;

struct Cell {
    std::shared_ptr<const PdfTextLayout> text;
    QColor background;
};

struct Row {
    std::vector<Cell> cells;
};

// One piece of a row on a page: the whole row, or a range of the text lines of each of its cells
// when the row is taller than a page.
struct Unit {
    int row = 0;
    double height = 0;
    std::vector<std::pair<int, int>> lines;  // empty: every line of every cell
};

class Table : public PdfBlock {
public:
    explicit Table(PdfTableSpec spec) : m_spec(std::move(spec)) {}

    void layout(const PdfContext &context, double width) override
    {
        m_width = width;
        std::function<QString(int, const QString &)> format = m_spec.format;
        if (!format)
            format = [](int column, const QString &value) { return pdfCell(column, value); };
        int columns = 0;
        // The column count is the longest row; shorter rows are padded with empty strings, so
        // every row indexes every column.
        for (const QStringList &row : m_spec.rows)
            columns = std::max(columns, int(row.size()));
        m_columns = columns;
        QList<QStringList> texts;
        texts.reserve(m_spec.rows.size());
        for (const QStringList &row : m_spec.rows) {
            QStringList out;
            out.reserve(columns);
            for (int c = 0; c < columns; ++c)
                out.append(format(c, c < row.size() ? row.at(c) : QString()));
            texts.append(out);
        }
        const QFont headerFont = context.fonts.font(m_spec.header.size, m_spec.header.bold);
        const QFont bodyFont = context.fonts.font(m_spec.body.size, m_spec.body.bold);
        // Widths come before the rows, because each cell wraps at its column width less the
        // insets.
        columnWidths(context, texts, headerFont, bodyFont);

        m_header.reset();
        m_rows.clear();
        m_units.clear();
        int first = 0;
        // The first row becomes the header only when hasHeader is set; with no rows there is no
        // header.
        if (m_spec.hasHeader && !texts.isEmpty()) {
            m_header = std::make_unique<Row>(makeRow(context, texts.first(), headerFont, m_spec.header, -1));
            first = 1;
        }
        m_headerHeight = m_header ? rowHeight(*m_header) : 0.0;
        // The tallest row that fits on a page beside the repeated header and the top and bottom
        // grid lines, never below 40. With bodyHeight 700 and a 20 pt header this is 700 - 20 - 2
        // = 678.
        const double maxRow = std::max(40.0, context.bodyHeight - m_headerHeight - 2 * kGrid);
        m_rows.reserve(texts.size() - first);
        for (int r = first; r < texts.size(); ++r) {
            m_rows.push_back(makeRow(context, texts.at(r), bodyFont, m_spec.body, r - first));
            addUnits(int(m_rows.size()) - 1, maxRow);
        }
        // A table with no body rows still yields one piece: a placeholder of height 0 with row -1,
        // which paint skips, so the header alone is placed.
        if (m_units.empty())
            m_units.push_back(Unit{-1, 0, {}});
        // m_prefix[i] is the sum of the first i unit heights; units of 20 and 30 give 0, 20, 50.
        m_prefix.assign(m_units.size() + 1, 0.0);
        for (std::size_t i = 0; i < m_units.size(); ++i)
            m_prefix[i + 1] = m_prefix[i] + m_units[i].height;
    }

    int unitCount() const override { return int(m_units.size()); }

    double pieceHeight(int from, int to) const override
    {
        if (from >= to)
            return 0;
        // The header height is added to every piece because paint repeats the header above each
        // page's part. With the units above and a 15 pt header, pieceHeight(1, 2) is 15 + 50 - 20
        // = 45.
        return m_headerHeight + m_prefix[to] - m_prefix[from];
    }

    void paint(PdfCanvas &canvas, QPointF topLeft, int from, int to) const override
    {
        if (from >= to)
            return;
        // xs holds the column edges from the left; xs[m_columns] is the right edge.
        std::vector<double> xs(m_columns + 1, topLeft.x());
        for (int c = 0; c < m_columns; ++c)
            xs[c + 1] = xs[c] + m_colWidths[c];
        QList<double> rowLines;
        double y = topLeft.y();
        rowLines.append(y);
        if (m_header) {
            if (m_spec.headerBackground.isValid())
                canvas.fillRect(QRectF(xs[0], y, m_width, m_headerHeight), m_spec.headerBackground);
            paintCells(canvas, *m_header, nullptr, xs, y, m_headerHeight);
            y += m_headerHeight;
            rowLines.append(y);
        }
        for (int u = from; u < to; ++u) {
            const Unit &unit = m_units[u];
            if (unit.row < 0)
                continue;
            const Row &row = m_rows[unit.row];
            for (int c = 0; c < m_columns; ++c) {
                if (row.cells[c].background.isValid())
                    canvas.fillRect(QRectF(xs[c], y, m_colWidths[c], unit.height), row.cells[c].background);
            }
            // A unit with no line ranges paints every line of every cell.
            paintCells(canvas, row, unit.lines.empty() ? nullptr : &unit.lines, xs, y, unit.height);
            y += unit.height;
            rowLines.append(y);
        }
        // The grid as whole lines: one per row edge across the table, one per column edge down
        // this page's part of the table.
        const PdfStroke grid{Qt::black, kGrid, {}};
        const double top = rowLines.first();
        const double bottom = rowLines.last();
        for (double ly : rowLines)
            canvas.line(QPointF(xs.front() - kGrid / 2, ly), QPointF(xs.back() + kGrid / 2, ly), grid);
        for (double lx : xs)
            canvas.line(QPointF(lx, top), QPointF(lx, bottom), grid);
    }

private:
    void columnWidths(const PdfContext &context, const QList<QStringList> &texts, const QFont &headerFont,
                      const QFont &bodyFont)
    {
        m_colWidths.assign(m_columns, 0.0);
        if (m_columns == 0)
            return;
        std::vector<double> natural(m_columns, 0.0);
        double flexTotal = 0;
        for (int c = 0; c < m_columns; ++c) {
            // A positive width entry makes a column flexible, sharing what the natural columns
            // leave; all others take the width of their widest text.
            const double flex = m_spec.widths.value(c, 0.0);
            if (flex > 0) {
                flexTotal += flex;
                continue;
            }
            for (int r = 0; r < texts.size(); ++r) {
                const QFont &font = (r == 0 && m_spec.hasHeader) ? headerFont : bodyFont;
                // Row 0 is measured in the header font only when it is the header.
                natural[c] = std::max(natural[c], context.metrics.textWidth(texts[r][c], font));
            }
            // Natural width adds the inset on both sides plus one point for the grid.
            natural[c] += 2 * kInset + 1;
        }
        // Columns of natural width keep it while it is no more than a fair share of what is left;
        // the widest of the others share the rest equally (they wrap).
        const int fixedCount = int(std::count_if(natural.begin(), natural.end(), [](double w) { return w > 0; }));
        // Room held back for the flexible columns: 30 pt each, capped at half the width. With
        // width 500 and two flexible columns, min(250, 60) = 60.
        const double flexFloor = flexTotal > 0 ? std::min(m_width * 0.5, 30.0 * (m_columns - fixedCount)) : 0.0;
        double room = m_width - flexFloor;
        std::vector<int> open;
        for (int c = 0; c < m_columns; ++c) {
            if (natural[c] > 0)
                open.push_back(c);
        }
        // Narrowest first: each column takes its natural width or an equal share of the room still
        // left, whichever is smaller, so narrow columns pass their unused share on. Room 300 with
        // naturals 50, 200, 200 gives shares 100, 125, 125 and widths 50, 125, 125.
        std::sort(open.begin(), open.end(), [&](int a, int b) { return natural[a] < natural[b]; });
        double used = 0;
        for (std::size_t i = 0; i < open.size(); ++i) {
            const double fair = (room - used) / double(open.size() - i);
            const int c = open[i];
            m_colWidths[c] = std::min(natural[c], fair);
            used += m_colWidths[c];
        }
        // The flexible columns divide whatever the natural ones did not use, in proportion to
        // their width entries.
        double rest = m_width - used;
        if (flexTotal > 0) {
            for (int c = 0; c < m_columns; ++c) {
                const double flex = m_spec.widths.value(c, 0.0);
                if (flex > 0)
                    m_colWidths[c] = rest * flex / flexTotal;
            }
        } else if (used > 0 && rest > 0) {
            // No flexible column: the natural columns grow in proportion to span the width.
            for (int c = 0; c < m_columns; ++c)
                m_colWidths[c] += rest * m_colWidths[c] / used;
        }
    }

    Row makeRow(const PdfContext &context, const QStringList &texts, const QFont &font, const PdfTextStyle &style,
                int bodyRow)
    {
        Row row;
        row.cells.resize(m_columns);
        for (int c = 0; c < m_columns; ++c) {
            // Long tables repeat most of their cells, and the tables of one document their
            // columns: a text seen before in the same style and width reuses its measured layout.
            row.cells[c].text = context.metrics.layout(texts.at(c), font, style.color, style.align,
                                                       std::max(1.0, m_colWidths[c] - 2 * kInset));
            // The header passes -1 here, so the cell-background callback sees body rows only,
            // counted from 0.
            if (bodyRow >= 0 && m_spec.cellBackground)
                row.cells[c].background = m_spec.cellBackground(bodyRow, c);
        }
        return row;
    }

    static double rowHeight(const Row &row)
    {
        double h = 0;
        for (const Cell &cell : row.cells)
            h = std::max(h, cell.text->height());
        // A row is as tall as its tallest cell plus the top and bottom inset.
        return h + 2 * kInset;
    }

    // A row taller than a page becomes several units, each taking the lines of every cell that fit.
    void addUnits(int rowIndex, double maxHeight)
    {
        const Row &row = m_rows[rowIndex];
        const double h = rowHeight(row);
        if (h <= maxHeight) {
            m_units.push_back(Unit{rowIndex, h, {}});
            return;
        }
        std::vector<int> next(m_columns, 0);
        // The height left for text lines in each unit, once the insets are taken off.
        const double room = maxHeight - 2 * kInset;
        for (;;) {
            Unit unit{rowIndex, 0, {}};
            bool any = false;
            double tallest = 0;
            for (int c = 0; c < m_columns; ++c) {
                const PdfTextLayout &t = *row.cells[c].text;
                const int from = next[c];
                int to = from;
                if (from < t.lineCount()) {
                    const double base = t.lineTop(from);
                    // Each cell with lines left takes at least one line per unit (the to == from
                    // case), so the loop always advances even when a single line is taller than
                    // the room.
                    while (to < t.lineCount() && (to == from || t.lineBottom(to) - base <= room))
                        ++to;
                    // Measured from the top of the unit's first line, so the unit's height covers
                    // only the lines it takes.
                    tallest = std::max(tallest, t.lineBottom(to - 1) - base);
                    any = true;
                }
                // A cell whose lines are used up still gets an empty range, so unit.lines always
                // has one entry per column.
                unit.lines.emplace_back(from, to);
                next[c] = to;
            }
            // Stops once no cell has lines left.
            if (!any)
                break;
            unit.height = tallest + 2 * kInset;
            m_units.push_back(std::move(unit));
        }
    }

    void paintCells(PdfCanvas &canvas, const Row &row, const std::vector<std::pair<int, int>> *lines,
                    const std::vector<double> &xs, double top, double /*height*/) const
    {
        for (int c = 0; c < m_columns; ++c) {
            const PdfTextLayout &t = *row.cells[c].text;
            const int from = lines ? (*lines)[c].first : 0;
            const int to = lines ? (*lines)[c].second : t.lineCount();
            // Empty ranges and cells without a text layout draw nothing.
            if (from >= to || !t.layout())
                continue;
            // The lines are shifted up so the first line of this range sits just under the top
            // inset of the unit.
            const double shift = t.lineTop(from);
            for (int i = from; i < to; ++i)
                canvas.textLine(t, i, QPointF(xs[c] + kInset, top + kInset - shift));
        }
    }

    PdfTableSpec m_spec;
    int m_columns = 0;
    std::vector<double> m_colWidths;
    std::unique_ptr<Row> m_header;
    double m_headerHeight = 0;
    std::vector<Row> m_rows;
    std::vector<Unit> m_units;
    std::vector<double> m_prefix;
};

} // namespace

std::unique_ptr<PdfBlock> pdfTable(PdfTableSpec spec) { return std::make_unique<Table>(std::move(spec)); }

} // namespace qc
