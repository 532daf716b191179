#include "core/widgets/scroll_keeper.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace qc {

ScrollKeeper::ScrollKeeper(QAbstractScrollArea *area)
    : QObject(area), m_area(area), m_bar(area->verticalScrollBar())
{
    setObjectName(QStringLiteral("scrollKeeper"));
    m_wanted = m_bar->value();
    connect(m_bar, &QScrollBar::rangeChanged, this, &ScrollKeeper::rangeChanged);
    connect(m_bar, &QScrollBar::valueChanged, this, &ScrollKeeper::valueChanged);
}

ScrollKeeper *ScrollKeeper::of(const QWidget *inside)
{
    for (const QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w)) {
            if (auto *keeper = area->findChild<ScrollKeeper *>(QString(), Qt::FindDirectChildrenOnly))
                return keeper;
        }
    }
    return nullptr;
}

ScrollKeeper::Place ScrollKeeper::placeOf(QWidget *widget) const
{
    return placeOf(widget, [] { return std::optional<int>(0); });
}

ScrollKeeper::Place ScrollKeeper::placeOf(QWidget *widget, std::function<std::optional<int>()> topInWidget) const
{
    QPointer<QWidget> target(widget);
    QPointer<QAbstractScrollArea> area(m_area);
    return [target, area, topInWidget]() -> std::optional<int> {
        auto *scroll = qobject_cast<QScrollArea *>(area.data());
        QWidget *content = scroll ? scroll->widget() : nullptr;
        if (!target || !content || !target->isVisibleTo(content) || !content->isAncestorOf(target))
            return std::nullopt;
        const std::optional<int> top = topInWidget();
        if (!top)
            return std::nullopt;
        return target->mapTo(content, QPoint(0, *top)).y();
    };
}

namespace {

// The shown widgets named rowName inside content, top first.
QList<QWidget *> shownRows(QWidget *content, const QString &rowName)
{
    QList<QWidget *> rows;
    if (!content)
        return rows;
    for (QWidget *w : content->findChildren<QWidget *>(rowName)) {
        if (w->isVisibleTo(content))
            rows << w;
    }
    std::stable_sort(rows.begin(), rows.end(), [content](QWidget *a, QWidget *b) {
        return a->mapTo(content, QPoint()).y() < b->mapTo(content, QPoint()).y();
    });
    return rows;
}

} // namespace

ScrollKeeper::Place ScrollKeeper::placeOfRow(const QString &rowName, const char *key, const QVariant &id) const
{
    QPointer<QAbstractScrollArea> area(m_area);
    const auto content = [area]() -> QWidget * {
        auto *scroll = qobject_cast<QScrollArea *>(area.data());
        return scroll ? scroll->widget() : nullptr;
    };
    // The row after it now, found again by its own id once the reload has made it anew.
    std::optional<QVariant> next;
    const QList<QWidget *> rows = shownRows(content(), rowName);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i]->property(key) == id) {
            if (i + 1 < rows.size())
                next = rows[i + 1]->property(key);
            break;
        }
    }
    const QByteArray name(key);
    return [content, rowName, name, id, next]() -> std::optional<int> {
        QWidget *within = content();
        const QList<QWidget *> now = shownRows(within, rowName);
        for (const std::optional<QVariant> &wanted : {std::optional<QVariant>(id), next}) {
            if (!wanted)
                continue;
            for (QWidget *row : now) {
                if (row->property(name.constData()) == *wanted)
                    return row->mapTo(within, QPoint()).y();
            }
        }
        return std::nullopt;
    };
}

void ScrollKeeper::reset()
{
    m_place = {};
    m_wanted = 0;
    if (m_bar)
        m_bar->setValue(0);
}

void ScrollKeeper::hold(Place place)
{
    ++m_holdId;
    m_place = {};
    if (!place || !m_bar)
        return;
    const std::optional<int> top = place();
    if (!top)
        return;
    m_place = std::move(place);
    m_placeOnScreen = *top - m_bar->value();
    watchContent();
}

void ScrollKeeper::release()
{
    if (!m_place)
        return;
    // The reload that the action ended with may still have layouts and shows queued (a card is
    // shown by its layout on the next turn): follow them, then let go.
    const int id = m_holdId;
    QPointer<ScrollKeeper> self(this);
    QTimer::singleShot(0, this, [self, id] {
        if (!self || self->m_holdId != id)
            return;
        self->follow();
        QTimer::singleShot(0, self, [self, id] {
            if (!self || self->m_holdId != id)
                return;
            self->follow();
            self->m_place = {};
        });
    });
}

QCoro::Task<> ScrollKeeper::keepingPlace(QWidget *inside, Place place, std::function<QCoro::Task<>()> action)
{
    QPointer<ScrollKeeper> keeper(of(inside));
    if (keeper)
        keeper->hold(std::move(place));
    const int id = keeper ? keeper->m_holdId : 0;
    const auto letGo = [&keeper, id] {
        if (keeper && keeper->m_holdId == id)
            keeper->release();
    };
    try {
        QCoro::Task<> run = action();
        co_await std::move(run);
    } catch (...) {
        letGo();
        throw;
    }
    letGo();
}

QCoro::Task<> ScrollKeeper::keepingRow(QWidget *inside, QString rowName, const char *key, QVariant id,
                                       std::function<QCoro::Task<>()> action)
{
    ScrollKeeper *keeper = of(inside);
    Place place = keeper ? keeper->placeOfRow(rowName, key, id) : Place();
    QCoro::Task<> run = keepingPlace(inside, std::move(place), std::move(action));
    co_await std::move(run);
}

void ScrollKeeper::watchContent()
{
    auto *scroll = qobject_cast<QScrollArea *>(m_area.data());
    QWidget *content = scroll ? scroll->widget() : nullptr;
    if (content == m_content)
        return;
    if (m_content)
        m_content->removeEventFilter(this);
    m_content = content;
    if (m_content)
        m_content->installEventFilter(this);
}

bool ScrollKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // A change inside the content that leaves its height as it was moves no range: follow the
    // held place once the content's layout has placed its children.
    if (watched == m_content && m_place &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        const int id = m_holdId;
        QPointer<ScrollKeeper> self(this);
        QTimer::singleShot(0, this, [self, id] {
            if (self && self->m_holdId == id)
                self->follow();
        });
    }
    return QObject::eventFilter(watched, event);
}

void ScrollKeeper::follow()
{
    if (!m_place || !m_bar)
        return;
    // Rows just made may still wait for their layout: place them first, so that the place read
    // is where they will stand.
    if (m_content && m_content->layout() && !m_following) {
        m_following = true;
        m_content->layout()->activate();
        m_following = false;
    }
    const std::optional<int> top = m_place();
    if (!top)
        return;
    const int target = *top - m_placeOnScreen;
    m_wanted = target;
    m_adjusting = true;
    m_bar->setValue(std::clamp(target, m_bar->minimum(), m_bar->maximum()));
    m_adjusting = false;
}

void ScrollKeeper::rangeChanged(int min, int max)
{
    if (!m_bar)
        return;
    // The bar clamps its value to the new range right after this signal; a clamp is not the
    // user's choice, so the wanted position stays and is taken up again as the content grows.
    m_adjusting = true;
    m_bar->setValue(std::clamp(m_wanted, min, max));
    m_adjusting = false;
    follow();
}

void ScrollKeeper::valueChanged(int value)
{
    if (m_adjusting)
        return;
    m_wanted = value;
    // The user scrolled (or the program scrolled on purpose): the held place is theirs to move.
    m_place = {};
}

} // namespace qc
