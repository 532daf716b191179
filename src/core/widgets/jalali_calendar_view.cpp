/*
 * Keeps a selected Gregorian date, held between m_first and m_last, and a shown Jalali month in
 * m_shown, whose day is always 1. Every change of either goes through refresh, which sets the
 * title, enables the arrows and repaints. JalaliDayGrid stores no layout: each paint and mouse
 * event asks the view for dayCells and weekDayCells, and those ask the grid's cell for rectangles,
 * so the cells follow the grid's current size. Keys and clicks on the grid go to moveSelection or
 * moveMonths, while the header buttons only change the shown month through stepShown and
 * showMonth, leaving the selection alone.
 */
#include "core/widgets/jalali_calendar_view.h"

#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/widgets/widget_pieces.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qc {

JalaliMonthGrid JalaliMonthGrid::of(int year, int month)
{
    JalaliMonthGrid g;
    g.year = year;
    g.month = month;
    g.days = JalaliCalendar::daysInMonth(year, month);
    // The Julian day number modulo 7 is 0 on Mondays; +2 puts Saturday at 0.
    const qint64 jdn = JalaliCalendar::toJulianDay(year, month, 1);
    // The outer "+ 7) % 7" keeps the column in 0..6 even if the remainder is negative. For
    // example, a Saturday has jdn % 7 == 5, and 5 + 2 = 7 gives column 0; a Sunday gives 6 + 2 =
    // 8, which is column 1.
    g.firstColumn = int(((jdn + 2) % 7 + 7) % 7);
    return g;
}

namespace {

// The smallest cell size: the grid is 7 columns by kRows + 1 rows, with the extra row for the
// week-day heads, so at least 308 × 266.
constexpr int kCellWidth = 44, kCellHeight = 38;

// The week's initials from Saturday, as a Persian calendar heads its columns.
const QStringList &weekInitials()
{
    static const QStringList initials{QStringLiteral("ش"), QStringLiteral("ی"), QStringLiteral("د"), QStringLiteral("س"),
                                      QStringLiteral("چ"), QStringLiteral("پ"), QStringLiteral("ج")};
    return initials;
}

// This is both the index of Friday's initial in weekInitials and Friday's column counted from
// Saturday; the painter and dayCells both rely on these being the same.
constexpr int kFriday = 6;

// Months are numbered on one running scale so that adding months crosses years by plain
// arithmetic. For example, 1403/12 is index 1403*12 + 11; adding 1 gives 1404*12 + 0, which
// monthOfIndex turns back into 1404/1/1.
int monthIndex(const JalaliDate &d) { return d.year * 12 + d.month - 1; }
JalaliDate monthOfIndex(int index) { return {index / 12, index % 12 + 1, 1}; }

// Today is taken from JalaliUtils::nowMs in local time, not from QDate::currentDate.
QDate today() { return QDateTime::fromMSecsSinceEpoch(JalaliUtils::nowMs()).date(); }

} // namespace

// The days of the shown month, painted from the cells the view lays out.
class JalaliDayGrid : public QWidget {
public:
    explicit JalaliDayGrid(JalaliCalendarView *view) : QWidget(view), m_view(view)
    {
        setObjectName(QStringLiteral("calendarDays"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        // The height is fixed at seven rows (the head row plus kRows weeks), and only the width
        // may grow.
        setMinimumSize(7 * kCellWidth, (JalaliMonthGrid::kRows + 1) * kCellHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return minimumSize(); }

    // Column counted from Saturday, row 0 for the week-day names.
    QRect cell(int row, int column) const
    {
        const int rows = JalaliMonthGrid::kRows + 1;
        // Integer division hands out the leftover pixels so that neighbouring cells meet with no
        // gap. For example, at width 310, column 0 spans 0..43, column 1 spans 44..87 and column 6
        // spans 265..309.
        const int top = row * height() / rows, bottom = (row + 1) * height() / rows;
        const int from = column * width() / 7, to = (column + 1) * width() / 7;
        QRect r(from, top, to - from, bottom - top);
        // Saturday stands at the right of a right-to-left week.
        if (layoutDirection() == Qt::RightToLeft)
            r.moveLeft(width() - r.right() - 1);
        return r;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The cell rectangles are already placed for the widget's direction, so text is drawn into
        // them with a fixed left-to-right painter.
        p.setLayoutDirection(Qt::LeftToRight);

        QFont head = AppTheme::font(TextStyle::labelMedium);
        head.setWeight(QFont::DemiBold);
        p.setFont(head);
        for (const auto &[name, rect] : m_view->weekDayCells()) {
            // Friday's head is picked by comparing its text with the initial at kFriday, and it
            // takes the same red as the weekend days.
            p.setPen(name == weekInitials().at(kFriday) ? colors::error : theme.muted());
            p.drawText(rect, Qt::AlignCenter, name);
        }

        const QFont plain = AppTheme::font(TextStyle::bodyMedium);
        QFont bold = plain;
        bold.setWeight(QFont::Bold);
        for (const JalaliCalendarView::DayCell &c : m_view->dayCells()) {
            // The mark is a circle 4 px smaller than the cell's shorter side, centred on it. For
            // example, a 44×38 cell gives a 34 px circle, and the 0.5 offsets put its edge on
            // pixel centres.
            const int side = std::min(c.rect.width(), c.rect.height()) - 4;
            const QRectF mark(c.rect.center().x() - side / 2.0 + 0.5, c.rect.center().y() - side / 2.0 + 0.5, side, side);
            QColor ink = c.weekend ? colors::error : theme.text();
            // The order of the cases fixes the ink. A selected day is white on a filled circle. A
            // hovered enabled day gets a faint fill. Today, if not selected, gets an outline and
            // primary ink. Being disabled then overrides any ink with faded muted.
            if (c.selected) {
                p.setPen(Qt::NoPen);
                p.setBrush(colors::primary);
                p.drawEllipse(mark);
                // The focus ring drawn 2 px outside the mark is shown only while the grid has
                // focus; focusInEvent and focusOutEvent repaint so that it appears and disappears.
                if (hasFocus()) {
                    p.setBrush(Qt::NoBrush);
                    p.setPen(QPen(withAlpha(colors::primary, 0.45), 2));
                    p.drawEllipse(mark.adjusted(-2, -2, 2, 2));
                }
                ink = Qt::white;
            } else if (c.enabled && c.day == m_hoveredDay) {
                p.setPen(Qt::NoPen);
                p.setBrush(withAlpha(colors::primary, 0.10));
                p.drawEllipse(mark);
            }
            if (c.today && !c.selected) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(colors::primary, 1.5));
                p.drawEllipse(mark.adjusted(1, 1, -1, -1));
                ink = colors::primary;
            }
            if (!c.enabled)
                ink = withAlpha(theme.muted(), 0.45);
            p.setFont(c.selected || c.today ? bold : plain);
            p.setPen(ink);
            p.drawText(c.rect, Qt::AlignCenter, QString::number(c.day));
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Every key moves from the current selection, and moveSelection clamps the result, so
        // stepping past the range stops at m_first or m_last. Up and Down move ±7 days and may
        // cross into another month, which setSelectedDate then shows. Left and Right are swapped
        // in right-to-left so that each goes to the day drawn on that side.
        const QDate at = m_view->selectedDate();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        const JalaliDate j = JalaliCalendar::fromGregorian(at);
        switch (event->key()) {
        case Qt::Key_Left:
            m_view->moveSelection(at.addDays(rtl ? 1 : -1));
            break;
        case Qt::Key_Right:
            m_view->moveSelection(at.addDays(rtl ? -1 : 1));
            break;
        case Qt::Key_Up:
            m_view->moveSelection(at.addDays(-7));
            break;
        case Qt::Key_Down:
            m_view->moveSelection(at.addDays(7));
            break;
        case Qt::Key_PageUp:
            m_view->moveMonths(ctrl ? -12 : -1);
            break;
        case Qt::Key_PageDown:
            m_view->moveMonths(ctrl ? 12 : 1);
            break;
        case Qt::Key_Home:
            m_view->moveSelection(JalaliCalendar::toGregorian(j.year, j.month, 1));
            break;
        case Qt::Key_End:
            m_view->moveSelection(JalaliCalendar::toGregorian(j.year, j.month, JalaliCalendar::daysInMonth(j.year, j.month)));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // This chooses the current selection without moving it.
            Q_EMIT m_view->activated(at);
            break;
        default:
            // Escape and the rest go to the dialog.
            QWidget::keyPressEvent(event);
            // The return skips the accept below, so unhandled keys reach the parent.
            return;
        }
        event->accept();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // A click focuses the grid even when it lands outside any cell or on a disabled day; only
        // an enabled cell moves the selection.
        setFocus(Qt::MouseFocusReason);
        if (const auto c = cellAt(event->position().toPoint()); c && c->enabled)
            m_view->moveSelection(c->date);
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mouseDoubleClickEvent(event);
        // The first press of a double click has already selected the day, so moveSelection usually
        // emits nothing here, and then activated follows.
        if (const auto c = cellAt(event->position().toPoint()); c && c->enabled) {
            m_view->moveSelection(c->date);
            Q_EMIT m_view->activated(c->date);
        }
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const auto c = cellAt(event->position().toPoint());
        // Hover is tracked by day number, with 0 meaning none, since days start at 1. The grid
        // repaints only when the hovered day changes.
        const int day = c && c->enabled ? c->day : 0;
        setCursor(day ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (day != m_hoveredDay) {
            m_hoveredDay = day;
            update();
        }
    }

    void leaveEvent(QEvent *event) override
    {
        // Leaving the grid clears the hover so that no cell stays highlighted.
        m_hoveredDay = 0;
        update();
        QWidget::leaveEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }

private:
    // This rebuilds the whole cell list from the view and searches it linearly (at most one cell
    // per day of the month), returning a copy of the hit cell.
    std::optional<JalaliCalendarView::DayCell> cellAt(QPoint pos) const
    {
        for (const JalaliCalendarView::DayCell &c : m_view->dayCells())
            if (c.rect.contains(pos))
                return c;
        return std::nullopt;
    }

    JalaliCalendarView *m_view;
    int m_hoveredDay = 0;
};

JalaliCalendarView::JalaliCalendarView(QDate first, QDate last, QDate selected, QWidget *parent)
    : QWidget(parent), m_first(first), m_last(last)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    // From the right: back a year, back a month, the month's name, on a month, on a year. The
    // arrows point the way the days run in a right-to-left week.
    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    // The arrows take only Tab focus, so clicking them leaves the keyboard focus on the grid.
    const auto arrow = [this](const char *name, const QString &icon, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setIconSize(QSize(22, 22));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::TabFocus);
        keepIconTinted(b, icon, themeColor(&AppTheme::text));
        return b;
    };
    // The icons are chosen once here, from the direction the widget has at construction.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QString back = rtl ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left");
    const QString on = rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right");
    const QString yearBack = rtl ? QStringLiteral("keyboard_double_arrow_right") : QStringLiteral("keyboard_double_arrow_left");
    const QString yearOn = rtl ? QStringLiteral("keyboard_double_arrow_left") : QStringLiteral("keyboard_double_arrow_right");
    m_prevYear = arrow("previousYear", yearBack, QStringLiteral("سال قبل"));
    m_prevMonth = arrow("previousMonth", back, QStringLiteral("ماه قبل"));
    m_nextMonth = arrow("nextMonth", on, QStringLiteral("ماه بعد"));
    m_nextYear = arrow("nextYear", yearOn, QStringLiteral("سال بعد"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("calendarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    setTextStyle(m_title, TextStyle::titleMedium);
    bar->addWidget(m_prevYear);
    bar->addWidget(m_prevMonth);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_nextMonth);
    bar->addWidget(m_nextYear);
    col->addLayout(bar);
    // These buttons move only the shown month; selection and selectionChanged are untouched.
    connect(m_prevYear, &QToolButton::clicked, this, [this] { stepShown(-12); });
    connect(m_prevMonth, &QToolButton::clicked, this, [this] { stepShown(-1); });
    connect(m_nextMonth, &QToolButton::clicked, this, [this] { stepShown(1); });
    connect(m_nextYear, &QToolButton::clicked, this, [this] { stepShown(12); });

    m_grid = new JalaliDayGrid(this);
    col->addWidget(m_grid);
    // Focusing the view hands the focus to the grid, which handles the keys.
    setFocusProxy(m_grid);
    // This comes last because refresh uses the title, all four buttons and the grid, which must
    // exist by then.
    setSelectedDate(selected);
}

QWidget *JalaliCalendarView::grid() const { return m_grid; }

QDate JalaliCalendarView::clamped(QDate date) const
{
    // An invalid date falls back to the first allowed day.
    if (!date.isValid() || date < m_first)
        return m_first;
    return date > m_last ? m_last : date;
}

void JalaliCalendarView::setSelectedDate(QDate date)
{
    // This always shows the selected day's month, even if the date is unchanged, and emits
    // nothing; moveSelection adds the signal.
    m_selected = clamped(date);
    const JalaliDate j = JalaliCalendar::fromGregorian(m_selected);
    m_shown = {j.year, j.month, 1};
    refresh();
}

void JalaliCalendarView::moveSelection(QDate to)
{
    const QDate before = m_selected;
    setSelectedDate(to);
    // The comparison is made after clamping, so a move that only runs into a bound emits no
    // signal.
    if (m_selected != before)
        Q_EMIT selectionChanged(m_selected);
}

void JalaliCalendarView::moveMonths(int months)
{
    const JalaliDate j = JalaliCalendar::fromGregorian(m_selected);
    const JalaliDate target = monthOfIndex(monthIndex(j) + months);
    // The day of the month is kept but cut to the target month's length; for example, day 31 moved
    // into a 30-day month lands on day 30.
    const int day = std::min(j.day, JalaliCalendar::daysInMonth(target.year, target.month));
    moveSelection(JalaliCalendar::toGregorian(target.year, target.month, day));
}

void JalaliCalendarView::stepShown(int months)
{
    // This steps from the shown month, not from the selection's month.
    const JalaliDate to = monthOfIndex(monthIndex(m_shown) + months);
    showMonth(to.year, to.month);
}

void JalaliCalendarView::showMonth(int year, int month)
{
    const JalaliDate first = JalaliCalendar::fromGregorian(m_first);
    const JalaliDate last = JalaliCalendar::fromGregorian(m_last);
    // Out-of-range months clamp to the months of m_first and m_last, so a year step near either
    // end lands on the bound month instead of being refused.
    const int index = std::clamp(year * 12 + month - 1, monthIndex(first), monthIndex(last));
    m_shown = monthOfIndex(index);
    refresh();
}

QString JalaliCalendarView::title() const
{
    // The month names are indexed from 0, hence month - 1.
    return JalaliUtils::monthNames().at(m_shown.month - 1) + QLatin1Char(' ') + QString::number(m_shown.year);
}

QList<JalaliCalendarView::DayCell> JalaliCalendarView::dayCells() const
{
    // The cells are recomputed on every call from m_shown and the grid's current size, and today
    // is read again each time, so the mark moves at the next paint after midnight.
    const JalaliMonthGrid month = JalaliMonthGrid::of(m_shown.year, m_shown.month);
    const QDate now = today();
    QList<DayCell> out;
    out.reserve(month.days);
    for (int day = 1; day <= month.days; ++day) {
        DayCell c;
        c.day = day;
        c.date = month.date(day);
        // Row + 1 skips the row of week-day heads.
        c.rect = m_grid->cell(month.row(day) + 1, month.column(day));
        // Whole dates are compared, so a month only partly inside the range shows only its outside
        // days disabled.
        c.enabled = c.date >= m_first && c.date <= m_last;
        c.selected = c.date == m_selected;
        c.today = c.date == now;
        c.weekend = month.column(day) == kFriday;
        out << c;
    }
    return out;
}

QList<QPair<QString, QRect>> JalaliCalendarView::weekDayCells() const
{
    QList<QPair<QString, QRect>> out;
    for (int column = 0; column < 7; ++column)
        out.append({weekInitials().at(column), m_grid->cell(0, column)});
    return out;
}

void JalaliCalendarView::refresh()
{
    // The grid's accessible name follows the title so that screen readers announce the shown
    // month.
    const QString shown = title();
    m_title->setText(shown);
    m_grid->setAccessibleName(shown);
    const JalaliDate first = JalaliCalendar::fromGregorian(m_first);
    const JalaliDate last = JalaliCalendar::fromGregorian(m_last);
    const int index = monthIndex(m_shown);
    m_prevMonth->setEnabled(index > monthIndex(first));
    // The year buttons use the same month test as the month buttons, because showMonth clamps a
    // year step to the bound month instead of refusing it.
    m_prevYear->setEnabled(index > monthIndex(first));
    m_nextMonth->setEnabled(index < monthIndex(last));
    m_nextYear->setEnabled(index < monthIndex(last));
    m_grid->update();
}

} // namespace qc
