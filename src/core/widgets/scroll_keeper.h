// Keeps a list or panel where the user left it while its content is rebuilt: when the content
// shrinks for a moment (a progress ring in place of the cards, rows made anew) and grows back,
// the scroll position the user chose comes back with it. Only the user's scrolling (or the
// program's own deliberate scrolling) moves it.
//
// After an action on one row or card, the keeper can instead hold that row or card where it
// stands on the screen: when cards above it grow or shrink with the reload, the page scrolls by
// as much, so the thing the user acted on does not move under the pointer.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

namespace qc {

class ScrollKeeper : public QObject {
    Q_OBJECT
public:
    // Where the thing acted on stands: its top in the coordinates of the area's content widget,
    // or none while it is not shown (a reload under way, the card made anew).
    using Place = std::function<std::optional<int>()>;

    // Watches the area's vertical scroll bar for as long as the area lives.
    explicit ScrollKeeper(QAbstractScrollArea *area);

    // The keeper of the nearest scroll area around the widget, or none.
    static ScrollKeeper *of(const QWidget *inside);
    // The place of a widget (none once it is gone or hidden), and the place of a part of it
    // (a painted row) given by its top in the widget's coordinates.
    Place placeOf(QWidget *widget) const;
    Place placeOf(QWidget *widget, std::function<std::optional<int>()> topInWidget) const;
    // The place of a row made anew by each reload: among the widgets named rowName inside the
    // area's content, the one whose property key holds id. Once that row is gone (deleted,
    // resolved), the place is that of the row that followed it when the place was taken, so that
    // the rows after it close up under the pointer.
    Place placeOfRow(const QString &rowName, const char *key, const QVariant &id) const;

    // The position kept (what the user last chose).
    int kept() const { return m_wanted; }
    // Forgets the kept position: the next content starts at the top.
    void reset();

    // Holds the place where it stands on the screen now, through every change of the content,
    // until release() or until the user scrolls. A second hold replaces the first.
    void hold(Place place);
    // Ends the hold once the layouts still pending have run.
    void release();
    bool holding() const { return bool(m_place); }

    // Runs an action with the thing it acts on held in place until the action has ended.
    // Without a keeper around the widget, the action simply runs.
    static QCoro::Task<> keepingPlace(QWidget *inside, Place place, std::function<QCoro::Task<>()> action);
    // The same for an action on a row that the reload makes anew (placeOfRow).
    static QCoro::Task<> keepingRow(QWidget *inside, QString rowName, const char *key, QVariant id,
                                    std::function<QCoro::Task<>()> action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rangeChanged(int min, int max);
    void valueChanged(int value);
    void follow();
    void watchContent();
    QPointer<QAbstractScrollArea> m_area;
    QPointer<QScrollBar> m_bar;
    QPointer<QWidget> m_content;
    int m_wanted = 0;
    bool m_adjusting = false;
    bool m_following = false;
    Place m_place;
    int m_placeOnScreen = 0;  // the held place's distance from the top of the viewport
    int m_holdId = 0;
};

} // namespace qc
