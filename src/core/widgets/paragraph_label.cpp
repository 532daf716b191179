#include "core/widgets/paragraph_label.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

namespace qc {

namespace {

// The document of the multi-line input field: each block takes the direction of its own first
// strong letter, and AlignLeft is the leading side of that block.
void prepare(QTextDocument &doc, const QString &text, const QFont &font, int width)
{
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font);
    QTextOption option = doc.defaultTextOption();
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setAlignment(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setPlainText(text);
    doc.setTextWidth(width > 0 ? width : -1);
}

} // namespace

int paragraphsHeight(const QString &text, const QFont &font, int width)
{
    QTextDocument doc;
    prepare(doc, text, font, std::max(1, width));
    return int(std::ceil(doc.size().height()));
}

void paintParagraphs(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                     const QColor &color)
{
    QTextDocument doc;
    prepare(doc, text, font, std::max(1, rect.width()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color);
    context.clip = QRectF(0, 0, rect.width(), rect.height());
    painter.save();
    painter.translate(rect.topLeft());
    painter.setClipRect(context.clip, Qt::IntersectClip);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

ParagraphLabel::ParagraphLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // A layout gives it the height its paragraphs take at the width it gets, not its hint's height:
    // in a column narrower than the hint the last lines would be cut.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ParagraphLabel::horizontalMargins() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int ParagraphLabel::verticalMargins() const
{
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

int ParagraphLabel::heightForWidth(int width) const
{
    const QString shown = text();
    const QFont shownFont = font();
    const int horizontal = horizontalMargins(), vertical = verticalMargins();
    if (!m_heights || m_heights->horizontal != horizontal || m_heights->vertical != vertical ||
        m_heights->font != shownFont || m_heights->text != shown)
        m_heights = Heights{shown, shownFont, horizontal, vertical, {}};
    if (const auto it = m_heights->byWidth.constFind(width); it != m_heights->byWidth.cend())
        return *it;
    // A window dragged wider and narrower asks at many widths: the oldest ones are not kept.
    if (m_heights->byWidth.size() >= 64)
        m_heights->byWidth.clear();
    const int height = paragraphsHeight(shown, shownFont, width - horizontal) + vertical;
    m_heights->byWidth.insert(width, height);
    return height;
}

QSize ParagraphLabel::sizeHint() const
{
    const QString shown = text();
    const QFont shownFont = font();
    const int horizontal = horizontalMargins(), vertical = verticalMargins();
    if (m_hint && m_hint->horizontal == horizontal && m_hint->vertical == vertical && m_hint->font == shownFont &&
        m_hint->text == shown)
        return m_hint->size;
    QTextDocument doc;
    prepare(doc, text(), font(), -1);
    const int ideal = int(std::ceil(doc.idealWidth()));
    // As wide as the longest paragraph, up to what a label would take before it wraps.
    const int width = std::min(ideal, fontMetrics().averageCharWidth() * 80);
    const QSize size(width + horizontal, heightForWidth(width + horizontal));
    m_hint = Hint{shown, shownFont, horizontal, vertical, size};
    return size;
}

QSize ParagraphLabel::minimumSizeHint() const
{
    const int width = fontMetrics().averageCharWidth() * 4 + horizontalMargins();
    return QSize(width, fontMetrics().height() + verticalMargins());
}

void ParagraphLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The style's background and frame, as a label has them.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    paintParagraphs(painter, area, text(), font(), palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                                   foregroundRole()));
}

} // namespace qc
