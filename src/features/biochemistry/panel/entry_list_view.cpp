/*
 * Lays out, measures and paints result rows of an EntryListModel on a plain widget instead of an
 * item view. EntryRowDelegate places each piece of a row, caches badge pictures and wrapped text
 * heights, and paints from that layout. EntryListView keeps the stacked row tops in m_tops,
 * rebuilt after a model reset or resize, and fixes its own height to their total. It finds the row
 * under a y by binary search, then lays that row out again to find the button or recorder under
 * the mouse. A click emits buttonClicked with the entry id, and setHighlighted fades the glow
 * between rows with one shared animation.
 */
#include "features/biochemistry/panel/entry_list_view.h"

#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/icons.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/widget_pieces.h"
#include "features/biochemistry/chart/lj_chart_model.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

namespace qc {

namespace {

// Pixel sizes of the row: outer margins, line and item gaps, the round button and its icon, the
// value column, the recorder icon, the gap between rows and the padding of the corrective-action
// box.
constexpr int kMarginX = 12, kMarginY = 8, kLineGap = 6, kItemGap = 10, kButton = 34, kButtonIcon = 20;
constexpr int kValueWidth = 90, kPersonIcon = 14, kRowGap = 12;
constexpr int kActionPadX = 8, kActionPadY = 6, kActionIcon = 14, kActionGap = 6;

// As on the chart, but an accepted result keeps the primary colour here.
QColor frameColor(QcVerdict v) { return v == QcVerdict::accept ? colors::primary : ljVerdictColor(v); }

// A rejected entry shows its value in a smaller body font instead of the title font, so a result
// left out of the calculations reads lighter.
QFont valueFont(bool notConfirmed)
{
    QFont f = AppTheme::font(TextStyle::titleMedium);
    if (notConfirmed) {
        f = AppTheme::font(TextStyle::bodyMedium);
        f.setPointSizeF(12.5 * 0.75);
    }
    return f;
}

struct ButtonLook {
    QString icon;
    QColor color;
};

// remove has no return of its own: it breaks to the delete look after the switch, which any other
// value also reaches.
ButtonLook buttonLook(const EvaluatedPoint &p, EntryRowDelegate::Button b)
{
    using B = EntryRowDelegate::Button;
    switch (b) {
    // The exclude button toggles its look: restore for an entry already rejected, block for one
    // still counted.
    case B::exclude:
        return p.entry.isRejected ? ButtonLook{QStringLiteral("restore"), colors::success}
                                  : ButtonLook{QStringLiteral("block"), colors::blueGrey};
    case B::action:
        return p.entry.hasCorrectiveAction() ? ButtonLook{QStringLiteral("build_circle"), colors::success}
                                             : ButtonLook{QStringLiteral("build"), colors::warning};
    case B::edit:
        return {QStringLiteral("edit"), AppTheme::current().muted()};
    case B::remove:
        break;
    }
    return {QStringLiteral("delete"), colors::error};
}

QString zText(const EvaluatedPoint &p) { return QStringLiteral("Z=") + Numbers::figure(p.z, 2); }
QString recorderOf(const EvaluatedPoint &p) { return p.entry.recordedBy.value_or(QString()).trimmed(); }
QString actionOf(const EvaluatedPoint &p) { return p.entry.correctiveActionLine(); }

QString notConfirmedLabel() { return QStringLiteral("تأییدنشده — خارج از محاسبات"); }

// Mirrors a rectangle laid out from the left inside a row that reads right to left.
QRect mirrored(const QRect &r, const QRect &row, bool rtl)
{
    if (!rtl || r.isNull())
        return r;
    // Reflects about the row's centre: in a row from 0 to 599, a rect from 12 to 101 becomes 498
    // to 587 (0+599−101 = 498, same width).
    return QRect(row.left() + row.right() - r.right(), r.top(), r.width(), r.height());
}

} // namespace

EntryRowDelegate::EntryRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// Exclude appears for a rejected entry or one with any rule hit, so a clean counted result has
// none. Action appears only with hits. Edit and remove fall through to always shown.
bool EntryRowDelegate::hasButton(const EvaluatedPoint &p, Button b)
{
    switch (b) {
    case Button::exclude:
        return p.entry.isRejected || !p.result.isClean();
    case Button::action:
        return !p.result.isClean();
    case Button::edit:
    case Button::remove:
        break;
    }
    return true;
}

QString EntryRowDelegate::toolTip(const EvaluatedPoint &p, Button b)
{
    switch (b) {
    case Button::exclude:
        return p.entry.isRejected ? QStringLiteral("بازگرداندن به محاسبات") : QStringLiteral("خارج کردن از محاسبات");
    case Button::action:
        return p.entry.hasCorrectiveAction() ? QStringLiteral("ویرایش اقدام اصلاحی") : QStringLiteral("ثبت اقدام اصلاحی");
    case Button::edit:
        return QStringLiteral("ویرایش");
    case Button::remove:
        break;
    }
    return QStringLiteral("حذف");
}

// Each badge is rendered once per label, colour, icon, pixel ratio and direction, then drawn as a
// picture by every row that needs it.
QPixmap EntryRowDelegate::badge(const QString &label, const QColor &color, const QString &icon, qreal dpr,
                                bool rtl) const
{
    const QString key = label + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') + icon +
                        QLatin1Char('|') + QString::number(dpr) + (rtl ? QStringLiteral("r") : QStringLiteral("l"));
    auto it = m_badges.constFind(key);
    if (it != m_badges.constEnd())
        return *it;
    // The shared badge paints itself once; rows then draw the picture.
    StatusBadge widget(label, color, icon);
    widget.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    widget.resize(widget.sizeHint());
    // Sized in device pixels and tagged with the ratio so it draws at logical size: a 40×20 badge
    // at ratio 2 is an 80×40 image.
    QPixmap pixmap(widget.size() * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    widget.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    m_badges.insert(key, pixmap);
    return pixmap;
}

QPixmap EntryRowDelegate::verdictBadge(const EvaluatedPoint &p, qreal dpr, bool rtl) const
{
    // The StatusBadge is built only to read its label, colour and icon. The unique_ptr deletes it,
    // and the cached picture is what rows draw.
    std::unique_ptr<StatusBadge> look(StatusBadge::verdict(p.result.verdict, p.result.decisiveRules()));
    return badge(look->label(), look->color(), look->icon(), dpr, rtl);
}

int EntryRowDelegate::actionTextHeight(const QString &text, int width) const
{
    // Keyed by width and text because wrapping depends on both; the same action at a new width is
    // measured again.
    const QString key = QString::number(width) + QLatin1Char('|') + text;
    auto it = m_textHeights.constFind(key);
    if (it != m_textHeights.constEnd())
        return *it;
    const int h = paragraphsHeight(text, AppTheme::font(TextStyle::bodySmall), width);
    m_textHeights.insert(key, h);
    return h;
}

EntryRowDelegate::Layout EntryRowDelegate::layout(const EvaluatedPoint &p, const QString &unit, const QRect &row,
                                                  bool rtl) const
{
    Q_UNUSED(unit);
    Layout l;
    // The value font follows isRejected, matching what paintRow draws, so the measured height fits
    // the painted text.
    const QFontMetrics value(valueFont(p.entry.isRejected));
    const QFontMetrics medium(AppTheme::font(TextStyle::bodyMedium));
    const QFontMetrics small(AppTheme::font(TextStyle::bodySmall));
    const QString by = recorderOf(p);
    const QString time = JalaliUtils::formatDateTime(p.entry.enteredAt);
    const bool hits = !p.result.isClean();
    // Badge sizes are taken at ratio 1, their logical size, whatever screen later paints the row.
    const QSize verdictSize = hits ? verdictBadge(p, 1.0, rtl).size() : QSize();
    const QSize notConfirmedSize = p.entry.isRejected ? badge(notConfirmedLabel(), colors::blueGrey, QStringLiteral("block"), 1.0, rtl).size() : QSize();

    const int recorderLine = std::max(kPersonIcon, small.height());
    // With a recorder, the time column stacks the time, a 2 px gap and the recorder line; without
    // one, it is only the time.
    const int timeColumn = medium.height() + (by.isEmpty() ? 0 : 2 + recorderLine);
    // The first line is as tall as its tallest item, so it is never lower than a 34 px button.
    int first = std::max({value.height(), timeColumn, small.height(), kButton});
    // Only when m_wide is set can the verdict stand in the first line, so only then does its
    // height count.
    if (hits && m_wide)
        first = std::max(first, verdictSize.height());

    // Laid out from the left; mirrored at the end for a right-to-left row.
    const int top = row.top() + kMarginY;
    const int mid = top + first / 2;
    int x = row.left() + kMarginX;
    l.value = QRect(x, mid - value.height() / 2, kValueWidth, value.height());
    x += kValueWidth + kItemGap;
    const int lineEnd = row.right() - kMarginX + 1;
    int buttonsWidth = 0;
    // Gaps fall only between shown buttons: three buttons take 3×34 + 2×10 = 122 px.
    for (int b = 0; b < kButtons; ++b)
        if (hasButton(p, Button(b)))
            buttonsWidth += (buttonsWidth > 0 ? kItemGap : 0) + kButton;
    const int timeTextWidth = medium.horizontalAdvance(time);
    const int zWidth = small.horizontalAdvance(zText(p));
    // The buttons stand at the end of the first line where the time and the z text fit before
    // them; in a row too narrow for that they go to the line below, so nothing covers them.
    const bool buttonsInLine = x + timeTextWidth + kItemGap + zWidth + kItemGap + buttonsWidth <= lineEnd;
    // end is where first-line content must stop: one gap before the buttons, or the line end once
    // they moved down.
    int end = buttonsInLine ? lineEnd - buttonsWidth - kItemGap : lineEnd;
    // The recorder's name is cut only where the room before the z text runs out; measured as it is
    // drawn, so that the room made for a name that fits holds all of it.
    const int columnRoom = std::max(timeTextWidth, end - x - kItemGap - zWidth);
    const int recorderWidth = by.isEmpty()
        ? 0
        : std::min(columnRoom, kPersonIcon + 4 + drawnWidth(AppTheme::font(TextStyle::bodySmall), nameSpan(by)));
    const int timeWidth = std::max(timeTextWidth, recorderWidth);
    const int timeTop = mid - timeColumn / 2;
    l.time = QRect(x, timeTop, timeWidth, medium.height());
    if (!by.isEmpty()) {
        const int y = timeTop + medium.height() + 2;
        l.recorderIcon = QRect(x, y + (recorderLine - kPersonIcon) / 2, kPersonIcon, kPersonIcon);
        l.recorder = QRect(x + kPersonIcon + 4, y, recorderWidth - kPersonIcon - 4, recorderLine);
    }
    x += timeWidth + kItemGap;
    l.z = QRect(x, mid - small.height() / 2, zWidth, small.height());
    x += zWidth + kItemGap;

    // Walks leftwards from the line end, last button outermost, skipping absent ones so the shown
    // buttons close up at the end.
    const auto placeButtons = [&](int centre) {
        int at = lineEnd;
        for (int b = kButtons - 1; b >= 0; --b) {
            if (!hasButton(p, Button(b)))
                continue;
            l.buttons[size_t(b)] = QRect(at - kButton, centre - kButton / 2, kButton, kButton);
            at -= kButton + kItemGap;
        }
    };
    if (buttonsInLine)
        placeButtons(mid);
    // The verdict stands in the first line only where it ends before the buttons (a long
    // recorder's name widens the time column); otherwise it goes to the line below.
    const bool verdictInLine = hits && m_wide && x + verdictSize.width() <= end;
    if (verdictInLine)
        l.verdictBadge = QRect(QPoint(x, mid - verdictSize.height() / 2), verdictSize);

    // From here, y is the bottom of everything laid out so far.
    int y = top + first;
    const bool narrowVerdict = hits && !verdictInLine;
    // A second line is needed for a verdict that did not fit the first or for the not-confirmed
    // badge; badges run from the start side, verdict first.
    if (narrowVerdict || p.entry.isRejected) {
        y += kLineGap;
        int bx = row.left() + kMarginX;
        int h = std::max(narrowVerdict ? verdictSize.height() : 0, notConfirmedSize.height());
        if (narrowVerdict) {
            l.verdictBadge = QRect(QPoint(bx, y), verdictSize);
            bx += verdictSize.width() + kLineGap;
        }
        if (p.entry.isRejected) {
            l.notConfirmedBadge = QRect(QPoint(bx, y), notConfirmedSize);
            bx += notConfirmedSize.width() + kLineGap;
        }
        // Buttons that left the first line end this line where they fit after its badges.
        if (!buttonsInLine && bx - kLineGap + kItemGap + buttonsWidth <= lineEnd) {
            // The shared line is as tall as the taller of badges and buttons, and the badges are
            // recentred in it.
            h = std::max(h, kButton);
            placeButtons(y + h / 2);
            if (!l.verdictBadge.isNull() && narrowVerdict)
                l.verdictBadge.moveTop(y + (h - verdictSize.height()) / 2);
            if (!l.notConfirmedBadge.isNull())
                l.notConfirmedBadge.moveTop(y + (h - notConfirmedSize.height()) / 2);
            y += h;
        } else {
            y += h;
            // Buttons that fit neither the first line nor the badge line get a line of their own.
            if (!buttonsInLine) {
                y += kLineGap;
                placeButtons(y + kButton / 2);
                y += kButton;
            }
        }
    } else if (!buttonsInLine) {
        y += kLineGap;
        placeButtons(y + kButton / 2);
        y += kButton;
    }
    if (p.entry.hasCorrectiveAction()) {
        y += kLineGap;
        const int boxWidth = row.width() - 2 * kMarginX;
        // The action text loses the padding on both sides, the icon and the gap from the box
        // width; its height is the wrapped height, at least the icon.
        const int textWidth = boxWidth - 2 * kActionPadX - kActionIcon - kActionGap;
        const int textHeight = std::max(kActionIcon, actionTextHeight(actionOf(p), textWidth));
        l.actionBox = QRect(row.left() + kMarginX, y, boxWidth, textHeight + 2 * kActionPadY);
        l.actionIcon = QRect(l.actionBox.left() + kActionPadX, y + kActionPadY, kActionIcon, kActionIcon);
        l.actionText = QRect(l.actionIcon.right() + 1 + kActionGap, y + kActionPadY, textWidth, textHeight);
        y = l.actionBox.bottom() + 1;
    }
    // The frame runs from the row top to the last content plus the bottom margin; rowHeight reads
    // its height.
    l.frame = QRect(row.left(), row.top(), row.width(), y + kMarginY - row.top());

    // Everything was placed from the left; each rect, buttons included, is now reflected for a
    // right-to-left row.
    for (QRect *r : {&l.value, &l.time, &l.recorderIcon, &l.recorder, &l.z, &l.verdictBadge, &l.notConfirmedBadge,
                     &l.actionBox, &l.actionIcon, &l.actionText})
        *r = mirrored(*r, row, rtl);
    for (QRect &r : l.buttons)
        r = mirrored(r, row, rtl);
    return l;
}

int EntryRowDelegate::rowHeight(const EvaluatedPoint &point, int width) const
{
    // Only the frame height is read, so the row is laid out at x 0 in a zero-height rect.
    return layout(point, QString(), QRect(0, 0, width, 0), false).frame.height();
}

void EntryRowDelegate::paintRow(QPainter &p, const EvaluatedPoint &point, const QString &unit, const QRect &row,
                                bool rtl, qreal glow, std::optional<Button> hovered) const
{
    const Layout l = layout(point, unit, row, rtl);
    const AppTheme &theme = AppTheme::current();
    // Badges come from the cache at the painting device's ratio, or at 1 when there is no device.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    const QColor verdict = frameColor(point.result.verdict);
    const QColor base = theme.background();
    QColor border = verdict;
    // glow runs from 0 to 1. At 0 the border is fully transparent and the fill is the plain
    // background; the highlighted row reaches 1.
    border.setAlphaF(glow);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(l.frame).adjusted(1, 1, -1, -1), 10, 10);
    p.fillPath(frame, mixColors(base, mixColors(base, verdict, 0.12), glow));
    p.setPen(QPen(border, 2));
    p.drawPath(frame);

    const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    // The value reads left to right, as a number.
    p.setFont(valueFont(point.entry.isRejected));
    p.setPen(point.entry.isRejected ? theme.muted() : theme.color(TextStyle::titleMedium));
    // The value and unit read left to right even in a right-to-left row; the row's direction is
    // restored before the time.
    p.setLayoutDirection(Qt::LeftToRight);
    p.drawText(l.value, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               Numbers::format(point.entry.value) + QLatin1Char(' ') + unit);
    p.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);

    p.setFont(AppTheme::font(TextStyle::bodyMedium));
    p.setPen(theme.color(TextStyle::bodyMedium));
    p.drawText(l.time, start | Qt::TextSingleLine, JalaliUtils::formatDateTime(point.entry.enteredAt));
    const QString by = recorderOf(point);
    p.setFont(AppTheme::font(TextStyle::bodySmall));
    if (!by.isEmpty()) {
        paintIcon(p, QStringLiteral("person"), theme.muted(), l.recorderIcon);
        p.setPen(theme.color(TextStyle::bodySmall));
        // The recorder is fitted to the width the layout gave it, so a long name is shortened
        // here, not clipped.
        p.drawText(l.recorder, start | Qt::TextSingleLine, shownRecorder(point, p.font(), l.recorder.width()));
    }
    p.setPen(theme.color(TextStyle::bodySmall));
    // The z text is also a number read left to right, so the direction switches again around it.
    p.setLayoutDirection(Qt::LeftToRight);
    p.drawText(l.z, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, zText(point));
    p.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);

    if (!l.verdictBadge.isNull())
        p.drawPixmap(l.verdictBadge.topLeft(), verdictBadge(point, dpr, rtl));
    if (!l.notConfirmedBadge.isNull())
        p.drawPixmap(l.notConfirmedBadge.topLeft(),
                     badge(notConfirmedLabel(), colors::blueGrey, QStringLiteral("block"), dpr, rtl));

    for (int b = 0; b < kButtons; ++b) {
        const QRect &r = l.buttons[size_t(b)];
        if (r.isNull())
            continue;
        const ButtonLook look = buttonLook(point, Button(b));
        // Only the hovered button gets a tinted circle behind its icon.
        if (hovered == Button(b)) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(look.color, 0.12));
            p.drawEllipse(QRectF(r));
        }
        const QRectF icon(r.center().x() - kButtonIcon / 2.0 + 0.5, r.center().y() - kButtonIcon / 2.0 + 0.5, kButtonIcon,
                          kButtonIcon);
        paintIcon(p, look.icon, look.color, icon);
    }

    // The action box exists in the layout only when the entry has a corrective action.
    if (!l.actionBox.isNull()) {
        QPainterPath box;
        box.addRoundedRect(QRectF(l.actionBox), 8, 8);
        p.fillPath(box, withAlpha(colors::success, 0.08));
        paintIcon(p, QStringLiteral("handyman"), colors::success, l.actionIcon);
        // Each line of the action stands at the side it reads from, as in the field it was typed in.
        paintParagraphs(p, l.actionText, actionOf(point), AppTheme::font(TextStyle::bodySmall),
                        theme.color(TextStyle::bodySmall));
    }
    p.restore();
}

// The whole name is kept when its drawn width fits. Otherwise the raw name is fitted to the width
// first, then nameSpan is applied to the result.
QString EntryRowDelegate::shownRecorder(const EvaluatedPoint &point, const QFont &font, int width)
{
    const QString whole = nameSpan(recorderOf(point));
    if (drawnWidth(font, whole) <= width)
        return whole;
    return nameSpan(fittedText(font, recorderOf(point), width));
}

void EntryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // paint and sizeHint serve an item view that drives this delegate; with a model other than
    // EntryListModel, nothing is painted and the size is empty.
    const auto *model = qobject_cast<const EntryListModel *>(index.model());
    if (!model)
        return;
    paintRow(*painter, model->point(index.row()), model->unit(), option.rect, option.direction == Qt::RightToLeft, 0,
             std::nullopt);
}

QSize EntryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const EntryListModel *>(index.model());
    if (!model)
        return {};
    return QSize(option.rect.width(), rowHeight(model->point(index.row()), option.rect.width()));
}

// ---- the view ----

EntryListView::EntryListView(QWidget *parent) : QWidget(parent)
{
    m_model = new EntryListModel(this);
    m_delegate = new EntryRowDelegate(this);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A reset makes the hover and press rows meaningless. Setting m_laidOutWidth to −1 forces
    // relayout to measure again even at the same width.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_hover = {};
        m_pressed = {};
        m_laidOutWidth = -1;
        relayout();
        update();
    });
    // One 300 ms animation drives every fading row: m_glowProgress goes from 0 to 1, and each row
    // interpolates its own from–to pair.
    m_glowAnimation = new QVariantAnimation(this);
    m_glowAnimation->setDuration(300);
    m_glowAnimation->setStartValue(0.0);
    m_glowAnimation->setEndValue(1.0);
    connect(m_glowAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_glowProgress = v.toReal();
        update();
    });
}

void EntryListView::relayout()
{
    const int width = std::max(1, this->width());
    // Nothing is measured again while the width is unchanged and m_tops holds exactly one top per
    // row plus the end.
    if (width == m_laidOutWidth && m_tops.size() == size_t(rowCount()) + 1)
        return;
    m_laidOutWidth = width;
    const int n = rowCount();
    m_tops.assign(size_t(n) + 1, 0);
    // Rows without a corrective action come in a few shapes only: their height is found once.
    std::map<int, int> shapeHeights;
    int y = 0;
    for (int row = 0; row < n; ++row) {
        m_tops[size_t(row)] = y;
        const EvaluatedPoint &p = m_model->point(row);
        int h = 0;
        // A row with a corrective action is measured on its own, since its wrapped text height
        // varies from row to row.
        if (p.entry.hasCorrectiveAction()) {
            h = m_delegate->rowHeight(p, width);
        } else {
            const int shape = (p.entry.isRejected ? 1 : 0) | (p.result.isClean() ? 0 : 2) |
                              (recorderOf(p).isEmpty() ? 0 : 4) | (p.result.verdict == QcVerdict::reject ? 8 : 0);
            auto it = shapeHeights.find(shape);
            if (it == shapeHeights.end())
                it = shapeHeights.emplace(shape, m_delegate->rowHeight(p, width)).first;
            h = it->second;
        }
        // The gap goes only between rows. Three rows of 60 give tops 0, 72 and 144, and an end of
        // 204.
        y += h + (row + 1 < n ? kRowGap : 0);
    }
    m_tops[size_t(n)] = y;
    // The widget's height is fixed to the whole list, so the enclosing layout gives it exactly
    // that height.
    setFixedHeight(std::max(0, y));
}

// The width is ignored: the height comes from the last layout, at the width the widget had then.
int EntryListView::heightForWidth(int) const { return m_tops.empty() ? 0 : m_tops.back(); }

QSize EntryListView::sizeHint() const { return QSize(600, heightForWidth(600)); }

void EntryListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

QRect EntryListView::rowRect(int row) const
{
    if (row < 0 || row >= rowCount() || size_t(row) + 1 >= m_tops.size())
        return {};
    // The row's rect stops before the gap that follows it; the last row has no gap.
    const int bottom = m_tops[size_t(row) + 1] - (row + 1 < rowCount() ? kRowGap : 0);
    return QRect(0, m_tops[size_t(row)], width(), bottom - m_tops[size_t(row)]);
}

std::optional<int> EntryListView::rowAt(int y) const
{
    // Any y at or past the end, or an empty list, gives no row.
    if (m_tops.size() < 2 || y < 0 || y >= m_tops.back())
        return std::nullopt;
    // The row is the last one whose top is ≤ y. With tops 0, 72, 144, 204, y 65 gives row 0, but
    // row 0 covers 0 to 59, so the gap gives no row.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    const int row = int(it - m_tops.begin()) - 1;
    if (row < 0 || !rowRect(row).contains(QPoint(0, y)))
        return std::nullopt;
    return row;
}

QRect EntryListView::buttonRect(int row, Button button) const
{
    const QRect r = rowRect(row);
    if (r.isNull())
        return {};
    // The whole layout of the row is computed again to read one button.
    return m_delegate->layout(m_model->point(row), m_model->unit(), r, layoutDirection() == Qt::RightToLeft)
        .buttons[size_t(button)];
}

qreal EntryListView::glowOf(qint64 entryId) const
{
    const auto it = m_glow.find(entryId);
    if (it == m_glow.end())
        return 0.0;
    // Linear between the pair: from 0.4 to 1 at progress 0.5 gives 0.4 + 0.6 × 0.5 = 0.7.
    return it->second.first + (it->second.second - it->second.first) * m_glowProgress;
}

void EntryListView::setHighlighted(std::optional<qint64> entryId)
{
    if (entryId == m_highlighted)
        return;
    // Every row fades from where it is now to its new state.
    std::map<qint64, std::pair<qreal, qreal>> next;
    for (const auto &[id, fromTo] : m_glow) {
        const qreal now = glowOf(id);
        // Rows already at 0 are dropped, so m_glow holds only the rows still visible.
        if (now > 0)
            next[id] = {now, 0.0};
    }
    // The new row rises from its current glow, so a row fading out turns back from where it is
    // instead of jumping.
    if (entryId)
        next[*entryId] = {glowOf(*entryId), 1.0};
    m_glow = std::move(next);
    m_highlighted = entryId;
    m_glowProgress = 0.0;
    // Stopped and started again so every pair is interpolated from progress 0.
    m_glowAnimation->stop();
    m_glowAnimation->start();
    update();
}

void EntryListView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect area = event->rect();
    // Painting starts at the row under the top of the area; if that top falls in a gap, it starts
    // at the row whose top precedes it.
    const std::optional<int> first = rowAt(std::max(0, area.top()));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Only the rows inside the area asked for are painted.
    int row = first ? *first : 0;
    if (!first) {
        const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), std::max(0, area.top()));
        row = std::max(0, int(it - m_tops.begin()) - 1);
    }
    for (; row < rowCount(); ++row) {
        const QRect r = rowRect(row);
        // Rows are ordered by top, so the first row below the area ends the loop.
        if (r.top() > area.bottom())
            break;
        if (!r.intersects(area))
            continue;
        const EvaluatedPoint &point = m_model->point(row);
        // A row gets a hover state only for its own hovered button.
        m_delegate->paintRow(p, point, m_model->unit(), r, rtl, glowOf(point.entry.id),
                             m_hover.row == row ? m_hover.button : std::nullopt);
    }
}

EntryListView::Hit EntryListView::hitAt(QPoint pos) const
{
    Hit hit;
    const std::optional<int> row = rowAt(pos.y());
    if (!row)
        return hit;
    hit.row = *row;
    const EntryRowDelegate::Layout l = m_delegate->layout(m_model->point(*row), m_model->unit(), rowRect(*row),
                                                          layoutDirection() == Qt::RightToLeft);
    for (int b = 0; b < EntryRowDelegate::kButtons; ++b)
        if (l.buttons[size_t(b)].contains(pos))
            hit.button = Button(b);
    hit.recorder = l.recorder.contains(pos);
    return hit;
}

void EntryListView::mouseMoveEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    // Only the row that loses the hover and the row that gets it are repainted.
    if (hit.row != m_hover.row || hit.button != m_hover.button) {
        if (m_hover.row >= 0)
            update(rowRect(m_hover.row));
        if (hit.row >= 0)
            update(rowRect(hit.row));
        m_hover = hit;
    }
    if (hit.button)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void EntryListView::mousePressEvent(QMouseEvent *event)
{
    // Only a left press is remembered; any other button clears it, so its release cannot click.
    m_pressed = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
    QWidget::mousePressEvent(event);
}

void EntryListView::mouseReleaseEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    const Hit pressed = m_pressed;
    m_pressed = {};
    // A click counts only when the left button is released on the same button of the same row it
    // was pressed on; sliding off cancels it.
    if (event->button() == Qt::LeftButton && hit.button && hit.row == pressed.row && hit.button == pressed.button) {
        // The receiver may rebuild the list: nothing of it is touched afterwards.
        const qint64 id = m_model->point(hit.row).entry.id;
        emit buttonClicked(id, *hit.button);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void EntryListView::leaveEvent(QEvent *event)
{
    if (m_hover.row >= 0)
        update(rowRect(m_hover.row));
    m_hover = {};
    unsetCursor();
    QWidget::leaveEvent(event);
}

bool EntryListView::event(QEvent *event)
{
    // A button's tip goes first; otherwise hovering over the recorder shows the full name, which
    // the row may have shortened.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        QString tip;
        if (hit.row >= 0 && hit.button)
            tip = EntryRowDelegate::toolTip(m_model->point(hit.row), *hit.button);
        else if (hit.row >= 0 && hit.recorder)
            tip = recorderOf(m_model->point(hit.row));
        // With no tip, any tooltip shown is hidden and the event is ignored; the event is reported
        // as handled either way.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tooltipText(tip), this);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace qc
