// Helpers for tests of PDF documents: a canvas that records what each page draws, a PDF writer
// set up as documents are written, and reading a finished document back with Qt Pdf.
#pragma once

#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_document.h"
#include "support/qt_printers.h"
#include "support/reading_order.h"

#include <QBuffer>
#include <QGlyphRun>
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

// Whether the pieces of line `line` of a text (its lines split at "\n"), given in the order they are
// read, stand one after the other from the right (rightToLeft) or from the left, as a report lays
// the text out: the whole text in one layout, in the direction its first strong letter gives, each
// "\n" ending a line inside that one paragraph. The pieces are looked for one after the other from
// the start of that line.
inline ::testing::AssertionResult printsInOrder(const QString &text, int line, const QStringList &pieces, bool rightToLeft,
                                                const QFont &font)
{
    PdfBytesWriter device(QSizeF(595.28, 841.89));
    const PdfMetrics metrics(&device.writer);
    const PdfTextLayout laid(text, font, Qt::black, PdfAlign::start, 1e6, metrics);
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (line >= lines.size() || !laid.layout())
        return ::testing::AssertionFailure() << "no line " << line << " in " << text.toStdString();
    qsizetype from = 0;
    for (int i = 0; i < line; ++i)
        from += lines[i].size() + 1;
    const qsizetype end = from + lines[line].size();
    QList<QPair<double, double>> extents;
    for (const QString &piece : pieces) {
        const qsizetype at = text.indexOf(piece, from);
        if (at < 0 || at + piece.size() > end) {
            extents.append({std::numeric_limits<double>::quiet_NaN(), 0});
            continue;
        }
        from = at + piece.size();
        double left = std::numeric_limits<double>::max(), right = std::numeric_limits<double>::lowest();
        for (const QGlyphRun &run : laid.layout()->glyphRuns(int(at), int(piece.size()))) {
            const QRectF r = run.boundingRect();
            left = std::min(left, r.left());
            right = std::max(right, r.right());
        }
        extents.append({left, right});
    }
    return followOneAnother(text, pieces, extents, rightToLeft);
}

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
