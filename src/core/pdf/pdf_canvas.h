// What a PDF page is drawn with: a small canvas interface in points (origin at the top left of
// the page, y growing downwards), the measuring device, and a measured text kept for painting.
#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

class QTextLayout;

namespace qc {

class PdfTextLayout;
enum class PdfAlign { start, centre, end, justify };

struct PdfStroke {
    QColor color = Qt::black;
    double width = 1.0;
    QList<double> dash;  // on, off, ... in points; empty for a solid stroke
};

// Measures texts on the device the document is written to; sizes in points. A document's
// reports repeat most of their texts (dates, verdicts, names, page headers), so each text is
// shaped once per font and kept for the life of the metrics, which is one document's build.
class PdfMetrics {
public:
    explicit PdfMetrics(QPaintDevice *device);
    ~PdfMetrics();
    PdfMetrics(const PdfMetrics &) = delete;
    PdfMetrics &operator=(const PdfMetrics &) = delete;

    QPaintDevice *device() const { return m_device; }
    // Device units per point.
    double scale() const { return m_scale; }
    // Width of a text drawn without wrapping (its widest line).
    double textWidth(const QString &text, const QFont &font) const;
    double lineHeight(const QFont &font) const;
    // The text laid out as PdfTextLayout does it; an equal text, font, colour, alignment and
    // width gives the same layout, shared.
    std::shared_ptr<const PdfTextLayout> layout(const QString &text, const QFont &font, const QColor &color,
                                                PdfAlign align, double width) const;

private:
    struct Cache;
    QPaintDevice *m_device;
    double m_scale;
    std::unique_ptr<Cache> m_cache;
};

// A text laid out for a width, in lines, measured once and painted from the same layout. Plain
// text only; its direction comes from its first strong character; "\n" breaks the line; lines
// break at word boundaries, inside a word longer than the line, and never at a thin space.
class PdfTextLayout {
public:
    PdfTextLayout(const QString &text, const QFont &font, const QColor &color, PdfAlign align, double width,
                  const PdfMetrics &metrics);
    ~PdfTextLayout();
    PdfTextLayout(const PdfTextLayout &) = delete;
    PdfTextLayout &operator=(const PdfTextLayout &) = delete;

    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    const QFont &font() const { return m_font; }
    double width() const { return m_width; }
    double height() const;
    int lineCount() const;
    double lineTop(int line) const;
    double lineHeight(int line) const;
    double lineBottom(int line) const { return lineTop(line) + lineHeight(line); }
    QString lineText(int line) const;
    double naturalWidth() const;
    // nullptr for an empty text (it still takes one line's height).
    const QTextLayout *layout() const { return m_layout.get(); }
    double scale() const { return m_scale; }
    // Whether line `line` is stretched to the full width (a justified text's lines but its last and
    // those ended by a line break), and the glyphs of a line as they are painted, in device units
    // from the text's top left.
    bool isJustified(int line) const;
    QList<QGlyphRun> lineGlyphRuns(int line) const;
    // lineGlyphRuns of `line`, worked out the first time it is painted and kept.
    const QList<QGlyphRun> &paintedGlyphRuns(int line) const;

private:
    struct Justified {
        std::vector<double> spaces;  // x of each stretchable space of the line, left to right
        double shift = 0;            // moves the line's left edge to the left margin
        double share = 0;            // added for each space to a glyph's left
    };
    void justify(double lineWidth);

    QString m_text;
    QFont m_font;
    QColor m_color;
    double m_width;
    double m_scale;
    double m_emptyHeight = 0;
    std::unique_ptr<QTextLayout> m_layout;
    std::vector<Justified> m_justified;
    mutable std::vector<std::optional<QList<QGlyphRun>>> m_painted;
};

class PdfCanvas {
public:
    virtual ~PdfCanvas() = default;
    virtual void line(QPointF from, QPointF to, const PdfStroke &stroke) = 0;
    virtual void polyline(const QList<QPointF> &points, const PdfStroke &stroke) = 0;
    virtual void fillRect(const QRectF &rect, const QColor &color) = 0;
    // A rectangle with rounded corners, filled when `fill` is valid and bordered when given.
    virtual void roundedRect(const QRectF &rect, double radius, const QColor &fill,
                             const std::optional<PdfStroke> &border) = 0;
    virtual void disc(QPointF centre, double radius, const QColor &color) = 0;
    // Line `line` of a measured text, with the text's own top left placed at `origin`.
    virtual void textLine(const PdfTextLayout &text, int line, QPointF origin) = 0;
    // A short left-to-right text drawn as it stands (chart numbers), baseline starting at `baseline`.
    virtual void plainText(QPointF baseline, const QString &text, const QFont &font, const QColor &color) = 0;
    virtual double plainTextWidth(const QString &text, const QFont &font) const = 0;
    // Everything of the page has been drawn: a canvas that holds work back puts it down now.
    virtual void endPage() {}
};

// The canvas of a real page: a painter on the PDF writer, at the writer's own resolution.
// The PDF writer wraps every text item it is handed in its own graphics state, colour and font
// selection, which for a table is more than the glyphs themselves: text lines painted one after
// another in the same font and colour are gathered and handed over as one item, before anything
// else is drawn, so the page paints in the same order with the same glyphs at the same places.
class PdfPainterCanvas : public PdfCanvas {
public:
    PdfPainterCanvas(QPainter &painter, const PdfMetrics &metrics);
    ~PdfPainterCanvas() override;
    void line(QPointF from, QPointF to, const PdfStroke &stroke) override;
    void polyline(const QList<QPointF> &points, const PdfStroke &stroke) override;
    void fillRect(const QRectF &rect, const QColor &color) override;
    void roundedRect(const QRectF &rect, double radius, const QColor &fill,
                     const std::optional<PdfStroke> &border) override;
    void disc(QPointF centre, double radius, const QColor &color) override;
    void textLine(const PdfTextLayout &text, int line, QPointF origin) override;
    void plainText(QPointF baseline, const QString &text, const QFont &font, const QColor &color) override;
    double plainTextWidth(const QString &text, const QFont &font) const override;
    void endPage() override { flushText(); }

private:
    void flushText();
    void setStroke(const PdfStroke &stroke);
    QPointF dev(QPointF p) const { return p * m_k; }
    QRectF dev(const QRectF &r) const { return QRectF(r.topLeft() * m_k, r.size() * m_k); }

    QPainter &m_painter;
    const PdfMetrics &m_metrics;
    double m_k;
    // Text gathered and not yet handed to the painter: glyphs of one font in one colour.
    QRawFont m_textFont;
    QColor m_textColor;
    QList<quint32> m_glyphs;
    QList<QPointF> m_glyphPositions;
};

} // namespace qc
