/*
 * Extends TextField with a help label added below the field and, for hidden fields, an eye action.
 * The eye action flips the characters between hidden and shown, and swaps its icon and tooltip to
 * match. Help text shows only while it is non-empty.
 */
#include "core/widgets/field_block.h"
#include "core/widgets/widget_pieces.h"
#include "core/widgets/wrapping_label.h"

#include "core/theme/app_theme.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qc {

FieldBlock::FieldBlock(const QString &label, Direction direction, Echo echo, QWidget *parent)
    : TextField(label, QString(), parent)
{
    // Direction::page leaves the direction the base field already has.
    if (direction == Direction::leftToRight)
        setLeftToRight(true);
    m_help = new WrappingLabel(this);
    m_help->setObjectName(QStringLiteral("fieldHelp"));
    m_help->setTextFormat(Qt::PlainText);
    setTextStyle(m_help, TextStyle::bodySmall);
    // Hidden until setHelp receives non-empty text.
    m_help->hide();
    // The help label joins the base layout only when that layout is a QVBoxLayout.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        column->addWidget(m_help);

    if (echo == Echo::hidden) {
        m_eye = addEndAction(QStringLiteral("visibility"));
        m_eye->setObjectName(QStringLiteral("revealPassword"));
        connect(m_eye, &QAction::triggered, this, [this] { setRevealed(!m_revealed); });
        // Must follow creating m_eye, because setRevealed returns early without it. It hides the
        // characters and sets the first icon and tooltip.
        setRevealed(false);
    }
}

void FieldBlock::setHint(const QString &hint)
{
    setFieldHint(field(), hint);
}

void FieldBlock::setHelp(const QString &help)
{
    m_help->setText(help);
    m_help->setVisible(!help.isEmpty());
}

void FieldBlock::setRevealed(bool revealed)
{
    // A plain field has no eye, so for it revealed() always stays false.
    if (!m_eye)
        return;
    m_revealed = revealed;
    setHidden(!revealed);
    // An open eye while the characters are hidden, a crossed-out one while they are shown.
    setActionIcon(m_eye, revealed ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
    // The tooltip names what the next click will do.
    m_eye->setToolTip(revealed ? QStringLiteral("پنهان کردن رمز") : QStringLiteral("نمایش رمز"));
}

} // namespace qc
