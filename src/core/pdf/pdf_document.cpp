#include "core/pdf/pdf_document.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace qc {

PdfDocument::PdfDocument(PdfPageTheme theme, PdfFonts fonts) : m_theme(std::move(theme)), m_fonts(std::move(fonts)) {}

PdfDocument::~PdfDocument() = default;
PdfDocument::PdfDocument(PdfDocument &&) noexcept = default;
PdfDocument &PdfDocument::operator=(PdfDocument &&) noexcept = default;

void PdfDocument::add(std::unique_ptr<PdfBlock> block) { m_body.push_back(std::move(block)); }

void PdfDocument::add(PdfBlocks blocks)
{
    for (auto &b : blocks)
        m_body.push_back(std::move(b));
}

namespace {

struct Piece {
    PdfBlock *block;
    int from;
    int to;
    double y;  // from the top of the body area
};

double stackHeight(const PdfBlocks &blocks)
{
    double h = 0;
    for (const auto &b : blocks)
        h += b->height();
    return h;
}

void layoutAll(const PdfBlocks &blocks, const PdfContext &context, double width)
{
    for (const auto &b : blocks)
        b->layout(context, width);
}

void paintStack(const PdfBlocks &blocks, PdfCanvas &canvas, QPointF at)
{
    for (const auto &b : blocks) {
        b->paint(canvas, at);
        at.ry() += b->height();
    }
}

} // namespace

int PdfDocument::run(QPaintDevice *device, const std::function<PdfCanvas &(int, const PdfMetrics &)> &pageCanvas,
                     const std::function<void()> &newPage)
{
    const PdfMetrics metrics(device);
    const double margin = m_theme.margin;
    const double width = m_theme.pageSize.width() - 2 * margin;
    const PdfContext bare{metrics, m_fonts, m_theme.pageSize.height()};

    // The header and footer of page 1 stand for every page's when sizing the body area.
    const auto build = [&](const std::function<PdfBlocks(const PdfPageContext &)> &fn, const PdfPageContext &page) {
        PdfBlocks blocks = fn ? fn(page) : PdfBlocks{};
        layoutAll(blocks, bare, width);
        return blocks;
    };
    const double headerHeight = stackHeight(build(m_theme.header, {1, 1}));
    const double footerHeight = stackHeight(build(m_theme.footer, {1, 1}));
    const double bodyTop = margin + headerHeight;
    const double bodyHeight = std::max(20.0, m_theme.pageSize.height() - 2 * margin - headerHeight - footerHeight);

    // Pass 1: measure and place.
    const PdfContext context{metrics, m_fonts, bodyHeight};
    std::vector<std::vector<Piece>> pages(1);
    double y = 0;
    for (const auto &block : m_body)
        block->layout(context, width);
    // What a heading needs below it on its page: the spaces after it and the first pieces of the
    // next block (further headings whole).
    const auto followingNeed = [&](std::size_t index) {
        double need = 0;
        for (std::size_t j = index + 1; j < m_body.size(); ++j) {
            PdfBlock &next = *m_body[j];
            if (next.isSpace()) {
                need += next.height();
                continue;
            }
            need += next.pieceHeight(0, std::min(kKeptPieces, next.unitCount()));
            if (!next.keepsWithNext())
                break;
        }
        return need;
    };
    // Makes room for a block that keeps with what comes before it and would begin a page alone:
    // the last piece of the page (its last row or line, or a whole one-piece block with a heading
    // kept with it) moves to a fresh page, where the block follows it. Refused when the page would
    // keep nothing or the moved pieces and the block do not fit on one page together.
    const auto carryOver = [&](const PdfBlock &block) {
        std::vector<Piece> kept = pages.back();
        while (!kept.empty() && kept.back().block->isSpace())
            kept.pop_back();
        if (kept.empty())
            return false;
        std::vector<Piece> moved;
        Piece &tail = kept.back();
        if (tail.to - tail.from > 1) {
            moved.push_back(Piece{tail.block, tail.to - 1, tail.to, 0});
            --tail.to;
        } else {
            moved.push_back(tail);
            kept.pop_back();
            while (!kept.empty() && (kept.back().block->isSpace() || kept.back().block->keepsWithNext())) {
                if (!kept.back().block->isSpace())
                    moved.insert(moved.begin(), kept.back());
                kept.pop_back();
            }
        }
        double need = block.height();
        for (const Piece &m : moved)
            need += m.block->pieceHeight(m.from, m.to);
        if (kept.empty() || need > bodyHeight + 1e-6)
            return false;
        pages.back() = std::move(kept);
        pages.emplace_back();
        y = 0;
        for (Piece m : moved) {
            m.y = y;
            y += m.block->pieceHeight(m.from, m.to);
            pages.back().push_back(m);
        }
        return true;
    };
    for (std::size_t index = 0; index < m_body.size(); ++index) {
        const auto &block = m_body[index];
        if (block->keepsWithPrevious() && block->height() <= bodyHeight) {
            if (pages.back().empty() && pages.size() > 1) {
                // A page was begun for it (by a space that did not fit): back to the one before.
                pages.pop_back();
                y = 0;
                for (const Piece &p : pages.back())
                    y = std::max(y, p.y + p.block->pieceHeight(p.from, p.to));
                if (y + block->height() > bodyHeight + 1e-6 && !carryOver(*block)) {
                    pages.emplace_back();
                    y = 0;
                }
            } else if (y > 0 && y + block->height() > bodyHeight + 1e-6) {
                carryOver(*block);
            }
        }
        if (block->keepsWithNext() && y > 0 && y + block->height() + followingNeed(index) > bodyHeight + 1e-6
            && block->height() + followingNeed(index) <= bodyHeight) {
            pages.emplace_back();
            y = 0;
        }
        const int count = block->unitCount();
        int from = 0;
        while (from < count) {
            const double room = bodyHeight - y;
            int to = from;
            while (to < count && block->pieceHeight(from, to + 1) <= room + 1e-6)
                ++to;
            if (to == from) {
                if (block->isSpace()) {  // space does not carry over a page break
                    pages.emplace_back();
                    y = 0;
                    break;
                }
                if (y > 0) {  // does not fit here: a fresh page
                    pages.emplace_back();
                    y = 0;
                    continue;
                }
                to = from + 1;  // taller than a whole page: placed alone
            }
            pages.back().push_back(Piece{block.get(), from, to, y});
            y += block->pieceHeight(from, to);
            from = to;
            if (from < count) {
                pages.emplace_back();
                y = 0;
            }
        }
    }
    while (pages.size() > 1 && pages.back().empty())
        pages.pop_back();

    // Pass 2: paint every page knowing the count.
    const int pageCount = int(pages.size());
    for (int i = 0; i < pageCount; ++i) {
        if (i > 0)
            newPage();
        PdfCanvas &canvas = pageCanvas(i, metrics);
        const PdfPageContext page{i + 1, pageCount};
        const PdfBlocks header = build(m_theme.header, page);
        const PdfBlocks footer = build(m_theme.footer, page);
        paintStack(header, canvas, QPointF(margin, margin));
        for (const Piece &p : pages[i])
            p.block->paint(canvas, QPointF(margin, bodyTop + p.y), p.from, p.to);
        paintStack(footer, canvas, QPointF(margin, m_theme.pageSize.height() - margin - stackHeight(footer)));
        canvas.endPage();
    }
    return pageCount;
}

QByteArray PdfDocument::toBytes(const QString &title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(m_theme.pageSize, QPageSize::Point), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setCreator(QStringLiteral("Orvanta"));
    writer.setTitle(title);
    QPainter painter;
    if (!painter.begin(&writer))
        throw PdfError(QStringLiteral("نوشتن سند PDF آغاز نشد."));
    std::unique_ptr<PdfPainterCanvas> canvas;
    run(
        &writer,
        [&](int, const PdfMetrics &metrics) -> PdfCanvas & {
            canvas = std::make_unique<PdfPainterCanvas>(painter, metrics);
            return *canvas;
        },
        [&] {
            if (!writer.newPage())
                throw PdfError(QStringLiteral("صفحه‌ی تازه‌ی سند PDF ساخته نشد."));
        });
    if (!painter.end())
        throw PdfError(QStringLiteral("نوشتن سند PDF به پایان نرسید."));
    buffer.close();
    if (bytes.isEmpty())
        throw PdfError(QStringLiteral("سند PDF نوشته نشد."));
    return bytes;
}

int PdfDocument::paintPages(const std::function<PdfCanvas &(int, const PdfMetrics &)> &pageCanvas)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);  // the measuring device only; nothing is painted on it
    return run(&writer, pageCanvas, [] {});
}

} // namespace qc
