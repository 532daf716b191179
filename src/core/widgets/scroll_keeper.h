// Keeps a list or panel where the user left it while its content is rebuilt: when the content
// shrinks for a moment (a progress ring in place of the cards, rows made anew) and grows back,
// the scroll position the user chose comes back with it. Only the user's scrolling (or the
// program's own deliberate scrolling) moves it.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QScrollBar;

namespace qc {

class ScrollKeeper : public QObject {
    Q_OBJECT
public:
    // Watches the area's vertical scroll bar for as long as the area lives.
    explicit ScrollKeeper(QAbstractScrollArea *area);

    // The position kept (what the user last chose).
    int kept() const { return m_wanted; }
    // Forgets the kept position: the next content starts at the top.
    void reset();

private:
    void rangeChanged(int min, int max);
    void valueChanged(int value);
    QPointer<QScrollBar> m_bar;
    int m_wanted = 0;
    bool m_adjusting = false;
};

} // namespace qc
