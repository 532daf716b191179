#include "core/widgets/cell_label.h"

#include "core/utils/text.h"

#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QToolTip>

namespace qc {

size_t qHash(const CellLabel::Basis &b, size_t seed = 0)
{
    return qHashMulti(seed, b.text, b.font, b.contents.left(), b.contents.top(), b.contents.right(),
                      b.contents.bottom(), b.margin, b.indent, b.frame, b.alignment, b.wrap);
}

CellLabel::CellLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    // A typed name that looks like markup ("<b>…") is shown as it stands.
    setTextFormat(Qt::PlainText);
    setText(text);
}

CellLabel::Hints CellLabel::hints() const
{
    // A rich text, a picture or a mnemonic is measured by Qt's label itself.
    if (textFormat() != Qt::PlainText || !pixmap().isNull() || movie() || buddy())
        return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
    // The style sheet sets the font and margins the measure depends on.
    ensurePolished();
    Basis basis{text(), font(), contentsMargins(), margin(), indent(), frameWidth(), int(alignment()), wordWrap()};
    if (m_last && m_last->first == basis)
        return m_last->second;
    static QHash<Basis, Hints> shared;
    auto it = shared.constFind(basis);
    if (it == shared.constEnd()) {
        // Bounded: the numbers of a few long tables, not of every text ever shown.
        if (shared.size() > 20000)
            shared.clear();
        it = shared.insert(basis, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
    }
    m_last = {std::move(basis), *it};
    return m_last->second;
}

QSize CellLabel::sizeHint() const
{
    return hints().hint;
}

QSize CellLabel::minimumSizeHint() const
{
    return hints().minimum;
}

QRect CellLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

bool CellLabel::drawsItself() const
{
    return textFormat() == Qt::PlainText && pixmap().isNull() && !movie() && !wordWrap() &&
           !text().contains(QLatin1Char('\n'));
}

QString CellLabel::shownText() const
{
    const int room = textRect().width();
    if (!drawsItself() || room <= 0 || fontMetrics().horizontalAdvance(text()) <= room)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, room);
}

void CellLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // A number or a Latin text is cut at its own end, on the right, with the mark after it; a
    // Persian one at its end on the left.
    const int direction = hasPersian(text()) ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    const int align = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(textRect(), align | direction, shown);
}

namespace {

// The printable ASCII characters the first face of font has a glyph of. Qt draws a character
// with the first face that has it, so a line of only these is drawn in that face alone.
std::bitset<95> firstFaceGlyphs(const QFont &font)
{
    static QHash<QFont, std::bitset<95>> known;
    if (auto it = known.constFind(font); it != known.constEnd())
        return *it;
    std::bitset<95> glyphs;
    // The face Qt tries first for text of no particular script (digits, signs, Latin letters).
    const QRawFont face = QRawFont::fromFont(font);
    if (face.isValid()) {
        for (char16_t c = 0x20; c < 0x7F; ++c)
            glyphs[c - 0x20] = face.supportsCharacter(QChar(c));
    }
    // A handful of looks in a program's life; bounded all the same.
    if (known.size() > 256)
        known.clear();
    known.insert(font, glyphs);
    return glyphs;
}

} // namespace

bool CellLabel::ownLine(const QString &text) const
{
    if (text.isEmpty())
        return false;
    if (!m_ownGlyphs)
        m_ownGlyphs = firstFaceGlyphs(font());
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || c >= 0x7F || !(*m_ownGlyphs)[c - 0x20])
            return false;
    }
    return true;
}

bool CellLabel::keepsMeasuresWith(const QString &next) const
{
    // A layout reads a label's widths only where its size policy does not ignore them; its
    // heights are those of the text's lines, each as high as the faces drawing it.
    // A label holding a picture or a movie holds no text (each clears the other), so a text
    // that is one such line is all it shows.
    if (sizePolicy().horizontalPolicy() != QSizePolicy::Ignored || textFormat() != Qt::PlainText || wordWrap() ||
        buddy())
        return false;
    return ownLine(text()) && ownLine(next);
}

bool CellLabel::event(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_ownGlyphs.reset();
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tooltipText(text()), this);
        return true;
    }
    return QLabel::event(event);
}

} // namespace qc
