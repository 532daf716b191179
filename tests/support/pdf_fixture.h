// Helpers for tests of PDF documents: a canvas that records what each page draws, a PDF writer
// set up as documents are written, and reading a finished document back with Qt Pdf.
#pragma once

#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_document.h"
#include "support/qt_printers.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>

#include <memory>
#include <vector>

namespace qc::test {

class RecordingCanvas : public PdfCanvas {
public:
    struct Text {
        QString text;  // the whole text handed to the painter
        QString line;  // the part on this line
        QPointF origin;
    };
    explicit RecordingCanvas(const PdfMetrics &metrics) : m_metrics(metrics) {}

    void line(QPointF, QPointF, const PdfStroke &) override { ++strokes; }
    void polyline(const QList<QPointF> &points, const PdfStroke &) override { polylines.append(points); }
    void fillRect(const QRectF &rect, const QColor &) override { fills.append(rect); }
    void roundedRect(const QRectF &, double, const QColor &, const std::optional<PdfStroke> &) override { ++boxes; }
    void disc(QPointF centre, double, const QColor &) override { discs.append(centre); }
    void textLine(const PdfTextLayout &text, int line, QPointF origin) override
    {
        texts.append(Text{text.text(), text.lineText(line), origin});
    }
    void plainText(QPointF, const QString &text, const QFont &, const QColor &) override { plain.append(text); }
    double plainTextWidth(const QString &text, const QFont &font) const override { return m_metrics.textWidth(text, font); }

    // Each whole text once, in the order painted.
    QStringList wholeTexts() const
    {
        QStringList out;
        const Text *last = nullptr;
        for (const Text &t : texts) {
            if (!last || last->text != t.text || last->origin != t.origin)
                out.append(t.text);
            last = &t;
        }
        return out;
    }

    QList<Text> texts;
    QStringList plain;
    QList<QList<QPointF>> polylines;
    QList<QRectF> fills;
    QList<QPointF> discs;
    int strokes = 0;
    int boxes = 0;

private:
    const PdfMetrics &m_metrics;
};

struct RecordedPages {
    std::vector<std::unique_ptr<RecordingCanvas>> pages;
    QStringList allTexts() const
    {
        QStringList out;
        for (const auto &p : pages)
            out += p->wholeTexts();
        return out;
    }
};

inline RecordedPages recordPages(PdfDocument &document)
{
    RecordedPages recorded;
    document.paintPages([&](int, const PdfMetrics &metrics) -> PdfCanvas & {
        recorded.pages.push_back(std::make_unique<RecordingCanvas>(metrics));
        return *recorded.pages.back();
    });
    return recorded;
}

// A PDF writer into memory with pages of `pageSize` points and no margins, as PdfDocument
// writes; bytes is complete once the painter on the writer has ended.
struct PdfBytesWriter {
    explicit PdfBytesWriter(const QSizeF &pageSize) : buffer(&bytes), writer(opened(buffer))
    {
        writer.setPageLayout(QPageLayout(QPageSize(pageSize, QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    }
    QByteArray bytes;
    QBuffer buffer;
    QPdfWriter writer;

private:
    static QBuffer *opened(QBuffer &b)
    {
        b.open(QIODevice::WriteOnly);
        return &b;
    }
};

// A finished document opened with Qt Pdf.
class ReadBack {
public:
    explicit ReadBack(const QByteArray &bytes) : m_bytes(bytes), m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
        doc.load(&m_buffer);
    }
    bool ok() const { return doc.status() == QPdfDocument::Status::Ready; }
    int pageCount() const { return doc.pageCount(); }
    QString text(int page) { return doc.getAllText(page).text(); }
    // The bounding box of the text at [start, start + length) on a page, in points.
    QRectF box(int page, int start, int length) { return doc.getSelectionAtIndex(page, start, length).boundingRectangle(); }

    QPdfDocument doc;

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
};

} // namespace qc::test
