#include "core/pdf/pdf_canvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <unordered_map>

namespace qc {
namespace {

// The text as QTextLayout should see it: "\n" as a line separator, and the thin space that stands
// for a half-space as a narrow no-break space, so a word never splits at its half-space.
QString layoutText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == u'\n' || c == u'\r')
            c = QChar(QChar::LineSeparator);
        else if (c == QChar(0x2009))
            c = QChar(0x202F);
    }
    return out;
}

Qt::Alignment qtAlignment(PdfAlign align)
{
    switch (align) {
    case PdfAlign::start:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case PdfAlign::centre:
        return Qt::AlignHCenter;
    case PdfAlign::end:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case PdfAlign::justify:
        // Laid out from the start side; PdfTextLayout::justify stretches the lines.
        return Qt::AlignLeft | Qt::AlignAbsolute;
    }
    return Qt::AlignRight | Qt::AlignAbsolute;
}

bool isStretchableSpace(QChar c) { return c == u' ' || c == QChar(QChar::Nbsp); }

// A point as Qt's text drawing takes it: each coordinate cut to 1/64 of a device unit, towards zero.
QPointF onFixedGrid(QPointF p)
{
    return QPointF(double(int(p.x() * 64.0)) / 64.0, double(int(p.y() * 64.0)) / 64.0);
}

} // namespace

struct PdfMetrics::Cache {
    struct WidthKey {
        QString text;
        QFont font;
        bool operator==(const WidthKey &o) const { return text == o.text && font == o.font; }
    };
    struct LayoutKey {
        QString text;
        QFont font;
        QColor color;
        PdfAlign align;
        double width;
        bool operator==(const LayoutKey &o) const
        {
            return text == o.text && font == o.font && color == o.color && align == o.align && width == o.width;
        }
    };
    struct Hash {
        std::size_t operator()(const WidthKey &k) const { return qHash(k.font, qHash(k.text)); }
        std::size_t operator()(const LayoutKey &k) const
        {
            return qHashMulti(0, k.text, k.font, k.color.rgba(), int(k.align), k.width);
        }
    };
    std::unordered_map<WidthKey, double, Hash> widths;
    std::unordered_map<LayoutKey, std::shared_ptr<const PdfTextLayout>, Hash> layouts;
};

PdfMetrics::PdfMetrics(QPaintDevice *device)
    : m_device(device), m_scale(device->logicalDpiY() / 72.0), m_cache(std::make_unique<Cache>())
{
}

PdfMetrics::~PdfMetrics() = default;

double PdfMetrics::textWidth(const QString &text, const QFont &font) const
{
    auto [it, added] = m_cache->widths.try_emplace(Cache::WidthKey{text, font}, 0.0);
    if (!added)
        return it->second;
    const QFontMetricsF fm(font, m_device);
    double widest = 0;
    for (const QString &part : layoutText(text).split(QChar(QChar::LineSeparator)))
        widest = std::max(widest, fm.horizontalAdvance(part));
    it->second = widest / m_scale;
    return it->second;
}

std::shared_ptr<const PdfTextLayout> PdfMetrics::layout(const QString &text, const QFont &font, const QColor &color,
                                                        PdfAlign align, double width) const
{
    std::shared_ptr<const PdfTextLayout> &known = m_cache->layouts[Cache::LayoutKey{text, font, color, align, width}];
    if (!known)
        known = std::make_shared<const PdfTextLayout>(text, font, color, align, width, *this);
    return known;
}

double PdfMetrics::lineHeight(const QFont &font) const
{
    const QFontMetricsF fm(font, m_device);
    return (fm.ascent() + fm.descent()) / m_scale;
}

PdfTextLayout::PdfTextLayout(const QString &text, const QFont &font, const QColor &color, PdfAlign align,
                             double width, const PdfMetrics &metrics)
    : m_text(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))), m_font(font), m_color(color), m_width(width), m_scale(metrics.scale())
{
    if (text.isEmpty()) {
        m_emptyHeight = metrics.lineHeight(font);
        return;
    }
    m_layout = std::make_unique<QTextLayout>(layoutText(m_text), font, metrics.device());
    QTextOption option;
    option.setTextDirection(Qt::LayoutDirectionAuto);
    // QTextLayout does not mirror a leading alignment for a right-to-left text: the start side of a
    // justified text's last line is picked here by the text's own direction.
    option.setAlignment(align == PdfAlign::justify && m_text.isRightToLeft() ? Qt::AlignRight | Qt::AlignAbsolute
                                                                            : qtAlignment(align));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    const double lineWidth = std::max(1.0, width) * m_scale;
    double y = 0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    if (align == PdfAlign::justify)
        justify(lineWidth);
}

// Qt's own justification gives a line's spare width only to the spaces of one kind of run (in a
// Persian line with a Latin word, all of it lands beside the Latin word) and leaves the line short
// of the far margin. So the lines are laid out unjustified and their glyphs moved apart when
// painted: every glyph by the same share of the spare width for each stretchable space to its
// left, so the line runs from margin to margin whatever the directions of its runs. The last line,
// and a line ended by a line break, stay at their start side.
void PdfTextLayout::justify(double lineWidth)
{
    const QString &text = m_layout->text();
    const int count = m_layout->lineCount();
    m_justified.assign(std::size_t(count), Justified{});
    for (int i = 0; i + 1 < count; ++i) {
        const QTextLine line = m_layout->lineAt(i);
        int end = line.textStart() + line.textLength();
        if (end > line.textStart() && text.at(end - 1) == QChar(QChar::LineSeparator))
            continue;
        while (end > line.textStart() && text.at(end - 1).isSpace())
            --end;
        int begin = line.textStart();
        while (begin < end && text.at(begin).isSpace())
            ++begin;
        Justified &j = m_justified[std::size_t(i)];
        for (int p = begin; p < end; ++p) {
            if (!isStretchableSpace(text.at(p)))
                continue;
            for (const QGlyphRun &run : line.glyphRuns(p, 1)) {
                for (const QPointF &at : run.positions())
                    j.spaces.push_back(at.x());
            }
        }
        const double spare = lineWidth - line.naturalTextWidth();
        if (j.spaces.empty() || spare <= 0) {
            j.spaces.clear();
            continue;
        }
        std::sort(j.spaces.begin(), j.spaces.end());
        j.shift = -line.naturalTextRect().left();
        j.share = spare / double(j.spaces.size());
    }
}

bool PdfTextLayout::isJustified(int line) const
{
    return line >= 0 && std::size_t(line) < m_justified.size() && !m_justified[std::size_t(line)].spaces.empty();
}

QList<QGlyphRun> PdfTextLayout::lineGlyphRuns(int line) const
{
    if (!m_layout)
        return {};
    QList<QGlyphRun> runs = m_layout->lineAt(line).glyphRuns();
    if (!isJustified(line))
        return runs;
    const Justified &j = m_justified[std::size_t(line)];
    for (QGlyphRun &run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF &at : positions) {
            // spaces left of this glyph; a space glyph itself stays where its gap begins
            const auto left = std::lower_bound(j.spaces.cbegin(), j.spaces.cend(), at.x() - 1e-3) - j.spaces.cbegin();
            at.rx() += j.shift + j.share * double(left);
        }
        run.setPositions(positions);
        run.setBoundingRect(QRectF());
    }
    return runs;
}

const QList<QGlyphRun> &PdfTextLayout::paintedGlyphRuns(int line) const
{
    if (m_painted.size() != std::size_t(lineCount()))
        m_painted.assign(std::size_t(lineCount()), std::nullopt);
    std::optional<QList<QGlyphRun>> &runs = m_painted[std::size_t(line)];
    if (!runs)
        runs = lineGlyphRuns(line);
    return *runs;
}

PdfTextLayout::~PdfTextLayout() = default;

int PdfTextLayout::lineCount() const { return m_layout ? m_layout->lineCount() : 1; }

double PdfTextLayout::lineTop(int line) const
{
    return m_layout ? m_layout->lineAt(line).y() / m_scale : 0.0;
}

double PdfTextLayout::lineHeight(int line) const
{
    return m_layout ? m_layout->lineAt(line).height() / m_scale : m_emptyHeight;
}

double PdfTextLayout::height() const
{
    if (!m_layout)
        return m_emptyHeight;
    const int n = m_layout->lineCount();
    return n == 0 ? 0.0 : lineBottom(n - 1);
}

QString PdfTextLayout::lineText(int line) const
{
    if (!m_layout)
        return QString();
    const QTextLine l = m_layout->lineAt(line);
    return m_text.mid(l.textStart(), l.textLength());
}

double PdfTextLayout::naturalWidth() const
{
    if (!m_layout)
        return 0;
    double widest = 0;
    for (int i = 0; i < m_layout->lineCount(); ++i)
        widest = std::max(widest, m_layout->lineAt(i).naturalTextWidth());
    return widest / m_scale;
}

PdfPainterCanvas::PdfPainterCanvas(QPainter &painter, const PdfMetrics &metrics)
    : m_painter(painter), m_metrics(metrics), m_k(metrics.scale())
{
}

PdfPainterCanvas::~PdfPainterCanvas()
{
    if (m_painter.isActive())
        flushText();
}

void PdfPainterCanvas::flushText()
{
    if (m_glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_textFont);
    run.setGlyphIndexes(m_glyphs);
    run.setPositions(m_glyphPositions);
    m_glyphs.clear();
    m_glyphPositions.clear();
    m_painter.setPen(m_textColor);
    m_painter.drawGlyphRun(QPointF(0, 0), run);
}

void PdfPainterCanvas::setStroke(const PdfStroke &stroke)
{
    QPen pen(stroke.color);
    pen.setWidthF(stroke.width * m_k);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (!stroke.dash.isEmpty() && stroke.width > 0) {
        QList<qreal> pattern;
        for (double d : stroke.dash)
            pattern.append(d / stroke.width);  // Qt counts dashes in pen widths
        pen.setDashPattern(pattern);
    }
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
}

void PdfPainterCanvas::line(QPointF from, QPointF to, const PdfStroke &stroke)
{
    flushText();
    setStroke(stroke);
    m_painter.drawLine(dev(from), dev(to));
}

void PdfPainterCanvas::polyline(const QList<QPointF> &points, const PdfStroke &stroke)
{
    flushText();
    setStroke(stroke);
    QList<QPointF> d;
    d.reserve(points.size());
    for (const QPointF &p : points)
        d.append(dev(p));
    m_painter.drawPolyline(d.constData(), int(d.size()));
}

void PdfPainterCanvas::fillRect(const QRectF &rect, const QColor &color)
{
    flushText();
    m_painter.fillRect(dev(rect), color);
}

void PdfPainterCanvas::roundedRect(const QRectF &rect, double radius, const QColor &fill,
                                   const std::optional<PdfStroke> &border)
{
    flushText();
    if (border)
        setStroke(*border);
    else
        m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    if (radius > 0)
        m_painter.drawRoundedRect(dev(rect), radius * m_k, radius * m_k);
    else
        m_painter.drawRect(dev(rect));
    m_painter.setBrush(Qt::NoBrush);
}

void PdfPainterCanvas::disc(QPointF centre, double radius, const QColor &color)
{
    flushText();
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(color);
    m_painter.drawEllipse(dev(centre), radius * m_k, radius * m_k);
    m_painter.setBrush(Qt::NoBrush);
}

void PdfPainterCanvas::textLine(const PdfTextLayout &text, int line, QPointF origin)
{
    if (!text.layout())
        return;
    // Where the glyphs stand is what QTextLine::draw and QPainter::drawGlyphRun would give them:
    // a plain line's origin goes to Qt's 1/64 grid before the glyph offsets (which are on it) are
    // added; a justified line's glyphs, painted as glyph runs, are put on the grid one by one.
    const QPointF at = text.isJustified(line) ? dev(origin) : onFixedGrid(dev(origin));
    for (const QGlyphRun &run : text.paintedGlyphRuns(line)) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const qsizetype count = std::min(glyphs.size(), positions.size());
        if (count == 0)
            continue;
        const QRawFont font = run.rawFont();
        if (!m_glyphs.isEmpty() && (font != m_textFont || text.color() != m_textColor))
            flushText();
        if (m_glyphs.isEmpty()) {
            m_textFont = font;
            m_textColor = text.color();
        }
        m_glyphs.append(glyphs.first(count));
        for (qsizetype i = 0; i < count; ++i)
            m_glyphPositions.append(at + positions.at(i));
    }
}

void PdfPainterCanvas::plainText(QPointF baseline, const QString &text, const QFont &font, const QColor &color)
{
    flushText();
    m_painter.setFont(font);
    m_painter.setPen(color);
    m_painter.setLayoutDirection(Qt::LeftToRight);
    m_painter.drawText(dev(baseline), text);
}

double PdfPainterCanvas::plainTextWidth(const QString &text, const QFont &font) const
{
    return m_metrics.textWidth(text, font);
}

} // namespace qc
