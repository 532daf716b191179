// Judging a text of a PDF page by where its pieces are printed: a canvas that keeps, for every
// text it is handed, the line and the left and right edges of the glyphs of each character, as
// the page's own text layout places them (wrapped lines included).
#pragma once

#include "support/pdf_fixture.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <limits>

namespace qc::test {

struct PrintedText {
    QString text;          // the whole text as handed to the page
    QList<int> line;       // per character: its line, -1 when it has no glyph (a mark)
    QList<double> left, right;
};

class PrintedOrderCanvas : public RecordingCanvas {
public:
    using RecordingCanvas::RecordingCanvas;

    void textLine(const PdfTextLayout &text, int lineIndex, QPointF origin) override
    {
        RecordingCanvas::textLine(text, lineIndex, origin);
        if (printed.isEmpty() || printed.back().text != text.text() || lineIndex == 0) {
            PrintedText p;
            p.text = text.text();
            p.line = QList<int>(text.text().size(), -1);
            p.left = QList<double>(text.text().size(), 0);
            p.right = QList<double>(text.text().size(), 0);
            printed.append(p);
        }
        if (!text.layout())
            return;
        PrintedText &p = printed.back();
        const QTextLine line = text.layout()->lineAt(lineIndex);
        for (int i = line.textStart(); i < line.textStart() + line.textLength() && i < p.text.size(); ++i) {
            double l = std::numeric_limits<double>::max(), r = std::numeric_limits<double>::lowest();
            for (const QGlyphRun &run : text.layout()->glyphRuns(i, 1)) {
                if (run.glyphIndexes().isEmpty())
                    continue;
                const QRectF box = run.boundingRect();
                l = std::min(l, box.left());
                r = std::max(r, box.right());
            }
            if (l > r)
                continue;
            p.line[i] = lineIndex;
            p.left[i] = l;
            p.right[i] = r;
        }
    }

    QList<PrintedText> printed;
};

// Every text the pages of a document print, in the order painted.
inline QList<PrintedText> printedTexts(PdfDocument &document)
{
    QList<PrintedText> out;
    std::vector<std::unique_ptr<PrintedOrderCanvas>> pages;
    document.paintPages([&](int, const PdfMetrics &metrics) -> PdfCanvas & {
        pages.push_back(std::make_unique<PrintedOrderCanvas>(metrics));
        return *pages.back();
    });
    for (const auto &page : pages)
        out += page->printed;
    return out;
}

// Whether the pieces (found one after the other in the text), given in the order they are read,
// are printed one after the other: from the right (rightToLeft) or from the left on a line, and
// a later line after an earlier one. The first piece is looked for from `from` on.
inline ::testing::AssertionResult printedInOrder(const PrintedText &p, const QStringList &pieces, bool rightToLeft,
                                                 qsizetype from = 0)
{
    struct Box {
        int line = -1;
        double left = 0, right = 0;
    };
    QList<Box> boxes;
    QString where;
    for (const QString &piece : pieces) {
        const qsizetype at = p.text.indexOf(piece, from);
        if (at < 0)
            return ::testing::AssertionFailure() << "«" << piece.toStdString() << "» not in «" << p.text.toStdString() << "»";
        from = at + piece.size();
        Box b;
        b.left = std::numeric_limits<double>::max();
        b.right = std::numeric_limits<double>::lowest();
        for (qsizetype i = at; i < at + piece.size(); ++i) {
            if (p.line[i] < 0)
                continue;
            if (b.line < 0)
                b.line = p.line[i];
            if (p.line[i] != b.line)
                continue;
            b.left = std::min(b.left, p.left[i]);
            b.right = std::max(b.right, p.right[i]);
        }
        if (b.line < 0)
            return ::testing::AssertionFailure() << "«" << piece.toStdString() << "» printed nowhere in «" << p.text.toStdString() << "»";
        boxes.append(b);
        where += QStringLiteral(" %1@%2[%3,%4]").arg(piece).arg(b.line).arg(b.left, 0, 'f', 0).arg(b.right, 0, 'f', 0);
    }
    constexpr double slack = 0.5;
    for (qsizetype i = 0; i + 1 < boxes.size(); ++i) {
        const Box &a = boxes[i];
        const Box &b = boxes[i + 1];
        const bool ok = b.line > a.line ||
                        (b.line == a.line && (rightToLeft ? b.right <= a.left + slack : b.left >= a.right - slack));
        if (!ok)
            return ::testing::AssertionFailure() << "«" << pieces[i + 1].toStdString() << "» is not printed after «"
                                                 << pieces[i].toStdString() << "» " << (rightToLeft ? "to the left" : "to the right")
                                                 << ":" << where.toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace qc::test
