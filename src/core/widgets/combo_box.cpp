#include "core/widgets/combo_box.h"

#include "core/utils/text.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace qc {
namespace {

// The list's rows: each item kept in its own direction, as the closed field draws its value, so
// that a Latin name cut in the right-to-left list keeps its "…" at its own end.
// A row is never wider than the list: a long item is cut with "…" inside it rather than running
// past its edge (the list widens every row to its own width).
class ListDelegate : public QStyledItemDelegate {
public:
    explicit ListDelegate(QComboBox *box) : QStyledItemDelegate(box), m_box(box) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), m_box->view()->viewport()->width()));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->features & QStyleOptionViewItem::HasDisplay)
            option->text = ComboBox::drawnText(option->text);
    }

private:
    QComboBox *m_box;
};

} // namespace

ComboBox::ComboBox(QWidget *parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMaxVisibleItems(12);
    setItemDelegate(new ListDelegate(this));
    // The list cuts a long item at its end, as the field does.
    view()->setTextElideMode(Qt::ElideRight);
    view()->viewport()->installEventFilter(this);
}

QRect ComboBox::textRect() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    QRect r = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (!opt.currentIcon.isNull())
        r.adjust(opt.iconSize.width() + 4, 0, 0, 0);
    return r;
}

QString ComboBox::shownText() const
{
    const QString full = currentText();
    return fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, textRect().width() - 4));
}

void ComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        opt.palette.setBrush(QPalette::ButtonText, opt.palette.placeholderText());
        opt.currentText = placeholderText();
    } else {
        opt.currentText = drawnText(shownText());
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

QString ComboBox::drawnText(const QString &text)
{
    // The cut text's "…" stands inside the isolate, at the end of the text as it reads. An item
    // joined from parts ("ABC-123 • 1405/07/05") reads from the right whatever its letters.
    return partSpan(text);
}

bool ComboBox::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (shownText() != currentText())
            QToolTip::showText(help->globalPos(), tooltipText(currentText()), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QComboBox::event(event);
}

bool ComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && watched == view()->viewport()) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = view()->indexAt(help->pos());
        if (!index.isValid())
            return QComboBox::eventFilter(watched, event);
        // An item with a tip of its own shows that one, as it stands (the item's name may look like markup).
        if (const QVariant own = index.data(Qt::ToolTipRole); own.isValid()) {
            const QString tip = own.toString();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tooltipText(tip), view()->viewport(), view()->visualRect(index));
            return true;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        QStyleOptionViewItem option;
        option.initFrom(view());
        option.rect = view()->visualRect(index);
        option.font = view()->font();
        option.features |= QStyleOptionViewItem::HasDisplay;
        if (!index.data(Qt::DecorationRole).isNull())
            option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = iconSize();
        option.text = text;
        const QRect textRect = view()->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view());
        // The room the list leaves the text, less the margins the item's painting keeps.
        const int room = textRect.width() - 2 * (view()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view()) + 1);
        if (QFontMetrics(option.font).horizontalAdvance(text) > room)
            QToolTip::showText(help->globalPos(), tooltipText(text), view()->viewport(), option.rect);
        else
            QToolTip::hideText();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace qc
