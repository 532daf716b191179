#include "core/widgets/elided_label.h"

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
    m_full = text;
    refit();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return QSize(fm.horizontalAdvance(m_full) + 2 * margin() + m.left() + m.right() + 2,
                 fm.height() + 2 * margin() + m.top() + m.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    const QSize full = sizeHint();
    return QSize(std::min(full.width(), fm.horizontalAdvance(QStringLiteral("……")) + 2), full.height());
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
    const QFontMetrics fm(font());
    const int room = contentsRect().width() - 2 * margin();
    const bool fits = fm.horizontalAdvance(m_full) <= room || room <= 0;
    const QString shown = fits ? m_full : fm.elidedText(m_full, Qt::ElideRight, room);
    m_elided = shown != m_full;
    if (text() != shown)
        QLabel::setText(shown);
    setToolTip(m_elided ? m_full : QString());
}

void alignToStart(QLabel *label, Qt::Alignment vertical)
{
    const bool rtl = label->layoutDirection() == Qt::RightToLeft;
    label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | vertical);
}

} // namespace qc
