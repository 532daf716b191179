#include "core/widgets/text_area.h"

#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/icons.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/widget_pieces.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

namespace qc {

namespace {
constexpr int kIcon = 20, kIconGap = 8, kFrame = 28;
}

TextArea::TextArea(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setProperty("filled", true);
    applyDirection();
    connect(document(), &QTextDocument::contentsChange, this, &TextArea::directParagraphs);
    connect(this, &QTextEdit::textChanged, this, &TextArea::refitHeight);
    refitHeight();
}

void TextArea::applyDirection()
{
    QTextOption option = document()->defaultTextOption();
    // Each paragraph by the first strong letter it holds; AlignLeft is the leading side of that
    // paragraph, so a Persian line stands at the right and a Latin one at the left.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setAlignment(Qt::AlignLeft);
    document()->setDefaultTextOption(option);
}

void TextArea::directParagraphs(int from, int /*removed*/, int added)
{
    if (m_directing)
        return;
    // Each paragraph as it is shown everywhere: right to left while it holds a Persian letter (or
    // nothing), left to right when it holds none ("Lot reagent باز شده" reads from the right,
    // "Recalibrated" from the left). Qt would judge it by its first strong letter.
    QTextDocument *doc = document();
    QTextBlock block = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(from + std::max(added, 0));
    QTextCursor cursor(doc);
    bool joined = false;
    m_directing = true;
    for (; block.isValid(); block = block.next()) {
        const QString text = block.text();
        const Qt::LayoutDirection wanted = text.isEmpty() ? layoutDirection() : userTextDirection(text);
        if (block.blockFormat().layoutDirection() != wanted) {
            if (!joined) {
                // The direction is part of the edit that changed the text: one undo step.
                cursor.joinPreviousEditBlock();
                joined = true;
            }
            cursor.setPosition(block.position());
            QTextBlockFormat format = block.blockFormat();
            format.setLayoutDirection(wanted);
            cursor.setBlockFormat(format);
        }
        if (block == last)
            break;
    }
    if (joined)
        cursor.endEditBlock();
    m_directing = false;
}

void TextArea::setStartIcon(const QString &icon)
{
    m_iconName = icon;
    if (icon.isEmpty()) {
        delete m_icon;
        m_icon = nullptr;
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    if (!m_icon) {
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("startIcon"));
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    }
    keepIconTinted(m_icon, icon, kIcon, themeColor(&AppTheme::icon));
    m_icon->setFixedSize(kIcon, kIcon);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    setViewportMargins(rtl ? 0 : kIcon + kIconGap, 0, rtl ? kIcon + kIconGap : 0, 0);
    placeIcon();
    m_icon->show();
}

void TextArea::placeIcon()
{
    if (!m_icon)
        return;
    const QRect frame = contentsRect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int y = frame.top() + 2;
    m_icon->move(rtl ? frame.right() - kIcon + 2 : frame.left() - 2, y);
}

void TextArea::setHint(const QString &hint)
{
    m_hint = hint;
    setAccessibleDescription(hint);
    refitHeight();
    viewport()->update();
}

void TextArea::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (m_hint.isEmpty() || !document()->isEmpty())
        return;
    QPainter p(viewport());
    // Where the typed paragraphs stand: inside the document's margin.
    const int margin = int(document()->documentMargin());
    paintParagraphs(p, viewport()->rect().adjusted(margin, margin, -margin, -margin), hintText(m_hint), font(),
                    palette().color(QPalette::PlaceholderText));
}

void TextArea::setLines(int minLines, int maxLines)
{
    m_minLines = std::max(1, minLines);
    m_maxLines = std::max(m_minLines, maxLines);
    refitHeight();
}

int TextArea::heightFor(int lines) const
{
    const int line = fontMetrics().lineSpacing();
    const int margins = int(document()->documentMargin() * 2);
    return lines * line + margins + kFrame;
}

void TextArea::refitHeight()
{
    // Grows with the text between the two heights; the hint lines show whole while it is empty.
    const int hintLines = toPlainText().isEmpty() ? int(m_hint.count(QLatin1Char('\n'))) + 1 : 0;
    const qreal margins = document()->documentMargin() * 2;
    const int textLines = int(std::ceil((document()->size().height() - margins) / fontMetrics().lineSpacing()));
    const int lines = std::clamp(std::max(textLines, hintLines), m_minLines, std::max(m_maxLines, hintLines));
    if (height() != heightFor(lines) || minimumHeight() != heightFor(lines))
        setFixedHeight(heightFor(lines));
}

void TextArea::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::LayoutDirectionChange:
        applyDirection();
        setStartIcon(m_iconName);
        break;
    case QEvent::FontChange:
        refitHeight();
        break;
    default:
        break;
    }
}

void TextArea::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    placeIcon();
    refitHeight();
}

} // namespace qc
