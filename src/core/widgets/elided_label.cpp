/*
 * Keeps the whole text in m_full and gives QLabel a copy cut to the current width. refit runs on
 * each text set, resize, font change and style change, and reads the two cached widths from
 * widths(). The tooltip is set only while the text is cut.
 */
#include "core/widgets/elided_label.h"

#include "core/utils/text.h"

#include <QEvent>
#include <QFontMetrics>

namespace qc {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_full = labelText(text);
    // Dropped so that the next widths() call measures the new text.
    m_widths.reset();
    refit();
    updateGeometry();
}

const ElidedLabel::Widths &ElidedLabel::widths() const
{
    // The font is compared, not followed by events: a style sheet or a parent can change it.
    if (!m_widths || !(m_measuredFont == font())) {
        const QFontMetrics fm(font());
        m_measuredFont = font();
        m_widths = Widths{fm.horizontalAdvance(m_full), fm.horizontalAdvance(QStringLiteral("……"))};
    }
    return *m_widths;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // Adds the same two spare pixels that refit leaves, so a label at its size hint shows the text
    // uncut.
    return QSize(widths().full + 2 * margin() + m.left() + m.right() + 2, fm.height() + 2 * margin() + m.top() + m.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize full = sizeHint();
    // A label may shrink to the ellipsis width, but a short text never asks for more than its
    // hint. For example, with text 40 px and ellipsis 12 px, the minimum width is min(40 + margins
    // + 2, 14).
    return QSize(std::min(full.width(), widths().ellipsis + 2), full.height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        refit();
        updateGeometry();
    }
}

void ElidedLabel::refit()
{
    // A pixel free at either side: a glyph drawn up to the edge loses its outer stroke.
    const int room = contentsRect().width() - 2 * margin() - 2;
    // A label that has not been given a width yet (room at or below zero) keeps the full text
    // rather than an empty cut.
    const bool fits = widths().full <= room || room <= 0;
    const QString shown = fits ? m_full : QFontMetrics(font()).elidedText(m_full, Qt::ElideRight, room);
    m_elided = shown != m_full;
    // QLabel's own setText is called explicitly, because this class's setText calls setFullText
    // and would recurse. Skipping equal text avoids a needless relayout.
    if (text() != shown)
        QLabel::setText(shown);
    setToolTip(m_elided ? tooltipText(m_full) : QString());
}

void alignToStart(QLabel *label, Qt::Alignment vertical)
{
    const bool rtl = label->layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute makes Left and Right literal instead of flipped by layout direction, so the
    // side is chosen here.
    label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | vertical);
}

} // namespace qc
