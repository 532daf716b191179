/*
 * Answers height-for-width questions from a cache of heights by width, emptied whenever basis()
 * differs from the one last seen, and lays out and paints wrapped plain text itself with a
 * QTextLayout. laysOutItself() picks the path, and rich or unwrapped text goes to QLabel for
 * measuring and painting alike. heightForWidth, lineBoxes and paintEvent all break lines through
 * layoutLines, and the last two place them through textRect and textTop, so the painted lines are
 * the ones that were measured.
 */
#include "core/widgets/wrapping_label.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace qc {

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Wrapping on from the start makes laysOutItself() true for any plain text the label is given.
    setWordWrap(true);
}

WrappingLabel::Basis WrappingLabel::basis() const
{
    // Alignment is kept as a plain int so that Basis can compare it with ==.
    return Basis{text(),
                 font(),
                 contentsMargins(),
                 margin(),
                 indent(),
                 int(alignment()),
                 textFormat(),
                 layoutDirection(),
                 wordWrap()};
}

bool WrappingLabel::laysOutItself() const
{
    if (!wordWrap())
        return false;
    // AutoText counts as plain only when Qt::mightBeRichText finds no markup; text that looks like
    // markup is left to QLabel.
    return textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
}

QRect WrappingLabel::textRect() const
{
    QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (indent() > 0) {
        // visualAlignment turns leading and trailing into left and right for the direction. For
        // example, AlignLeading under RightToLeft becomes AlignRight, and the indent is taken from
        // the right edge.
        const Qt::Alignment h = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
        if (h & Qt::AlignLeft)
            r.setLeft(r.left() + indent());
        else if (h & Qt::AlignRight)
            r.setRight(r.right() - indent());
    }
    return r;
}

qreal WrappingLabel::layoutLines(QTextLayout &layout, qreal width) const
{
    QString shown = text();
    // QTextLayout starts a new line at QChar::LineSeparator, so each typed newline still breaks
    // the line.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option;
    // Between words where it can; inside a word only where the word alone is longer than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    // Only the horizontal part goes into the layout; textTop places the block vertically.
    option.setAlignment(QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    // Leading is added above every line, the first included. With a leading of 1 and two 16-pixel
    // lines, the lines sit at y 1 and 18 and the height is 34.
    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Kept at least 1 so that margins wider than the label still give a layout rather than a
        // zero or negative width.
        line.setLineWidth(std::max<qreal>(1, width));
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

qreal WrappingLabel::textTop(const QRect &area, qreal height) const
{
    // Placed by the vertical alignment, never above the label's top (a label shorter than its
    // text shows its first lines).
    const Qt::Alignment v = alignment() & Qt::AlignVertical_Mask;
    // In a 100-pixel area at top 10 (bottom 109), a 40-pixel text at AlignBottom starts at 109 + 1
    // - 40 = 70, and centred it starts at 10 + 30 = 40. A 140-pixel text centred would start at
    // -10 and is held at 10.
    const qreal top = v & Qt::AlignTop ? area.top()
                      : v & Qt::AlignBottom ? area.bottom() + 1 - height
                                            : area.top() + (area.height() - height) / 2;
    return std::max<qreal>(area.top(), top);
}

int WrappingLabel::heightForWidth(int width) const
{
    Basis now = basis();
    // The inputs are compared on each call, so a change made through any setter empties the
    // remembered heights before the next answer.
    if (!(now == m_basis)) {
        m_basis = std::move(now);
        m_heights.clear();
    }
    // The lambda gives the height for a width, by the same steps paint uses when the text is laid
    // out here.
    return m_heights.get(width, [this](int w) {
        if (!laysOutItself())
            return QLabel::heightForWidth(w);
        const QMargins m = contentsMargins();
        // With side margins of 4 and 4, a margin of 2 and an indent of 6, this is 18, so a
        // 200-pixel label lays its lines out 182 wide. A negative indent counts as 0.
        const int horizontal = m.left() + m.right() + 2 * margin() + std::max(0, indent());
        const int vertical = m.top() + m.bottom() + 2 * margin();
        QTextLayout layout;
        // The fractional height is rounded up so the last line is never cut by rounding down.
        return int(std::ceil(layoutLines(layout, w - horizontal))) + vertical;
    });
}

QSize WrappingLabel::minimumSizeHint() const
{
    if (!laysOutItself())
        return QLabel::minimumSizeHint();
    // A few characters wide: a long word breaks inside itself rather than widening the label
    // past its place (Qt's own label asks for its longest word).
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    const int horizontal = m.left() + m.right() + 2 * margin() + std::max(0, indent());
    // Four average characters plus the side insets, unless the text's own size hint is narrower.
    // With 7-pixel characters and 18 of insets this is 46.
    const int width = std::min(sizeHint().width(), fm.averageCharWidth() * 4 + horizontal);
    return QSize(width, fm.height() + m.top() + m.bottom() + 2 * margin());
}

QList<QRectF> WrappingLabel::lineBoxes() const
{
    QList<QRectF> boxes;
    if (!laysOutItself())
        return boxes;
    const QRect area = textRect();
    QTextLayout layout;
    const qreal height = layoutLines(layout, area.width());
    const qreal top = textTop(area, height);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // naturalTextRect is relative to the layout's origin, so each box is moved by the same
        // point paintEvent draws at.
        boxes << line.naturalTextRect().translated(area.left(), top);
    }
    return boxes;
}

void WrappingLabel::paintEvent(QPaintEvent *event)
{
    if (!laysOutItself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The style's background and frame, as a label has them.
    QStyleOption option;
    option.initFrom(this);
    // PE_Widget lets the style fill the background; drawFrame adds QFrame's frame, as QLabel's own
    // painting has.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    drawFrame(&painter);
    const QRect area = textRect();
    QTextLayout layout;
    const qreal height = layoutLines(layout, area.width());
    const qreal top = textTop(area, height);
    // The pen comes from the foreground role, so the text follows palette changes the way QLabel's
    // does.
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}

} // namespace qc
