// A multi-page PDF document: a body of blocks flowing over pages, with a header and a footer on
// every page that know the page's number and the final page count. Building one needs no widget
// or database, so it may run on a worker thread.
#pragma once

#include "core/pdf/pdf_blocks.h"

#include <QByteArray>
#include <QSizeF>

namespace qc {

struct PdfPageContext {
    int page = 1;  // counted from 1
    int pageCount = 1;
};

struct PdfPageTheme {
    QSizeF pageSize{595.28, 841.89};  // points
    double margin = 28;
    std::function<PdfBlocks(const PdfPageContext &)> header;
    std::function<PdfBlocks(const PdfPageContext &)> footer;
};

class PdfDocument {
public:
    // How many pieces of the block after a heading (table rows, paragraph lines) go with it.
    static constexpr int kKeptPieces = 2;

    PdfDocument(PdfPageTheme theme, PdfFonts fonts);
    ~PdfDocument();
    PdfDocument(PdfDocument &&) noexcept;
    PdfDocument &operator=(PdfDocument &&) noexcept;

    void add(std::unique_ptr<PdfBlock> block);
    void add(PdfBlocks blocks);

    // Pass 1 places the body on pages, pass 2 paints every page; the finished document's bytes.
    // Raises PdfError when the writer fails.
    QByteArray toBytes(const QString &title = QString());

    // The same two passes onto canvases of the caller's (one per page, from `pageCanvas`); the
    // page count. For tests that look at what each page draws.
    int paintPages(const std::function<PdfCanvas &(int pageIndex, const PdfMetrics &metrics)> &pageCanvas);

private:
    int run(QPaintDevice *device, const std::function<PdfCanvas &(int, const PdfMetrics &)> &pageCanvas,
            const std::function<void()> &newPage);

    PdfPageTheme m_theme;
    PdfFonts m_fonts;
    PdfBlocks m_body;
};

} // namespace qc
