// A box layout whose widgets can change what they show in place (a label's text, an icon)
// without the layout, and every layout above it, running again when none of their measures
// changed. Qt's label asks for a new layout on every new text even when its size stays; in a
// table of a thousand rows whose numbers all change at once, that was most of a keystroke.
#pragma once

#include <QBoxLayout>
#include <QList>
#include <QSize>

namespace qc {

class SteadyBoxLayout : public QBoxLayout {
public:
    explicit SteadyBoxLayout(Direction direction, QWidget *parent = nullptr);

    // Runs change, which changes the content of this layout's widgets (not the layout itself).
    // The requests for a new layout it causes are held back; at its end the layout is asked to
    // run again only if some item's measures now differ from what they were before. A layout
    // holding an item whose height follows its width always runs again.
    template <class Change>
    void changeInPlace(Change &&change)
    {
        beginSteady();
        change();
        endSteady();
    }

    // Runs change, which changes the content of this layout's widgets in a way the caller knows
    // leaves every measure the layout reads of them as it was (a cell's new text of the same
    // height, an icon of a fixed size): the requests for a new layout it causes are dropped
    // without measuring anything.
    template <class Change>
    void changeKeepingMeasures(Change &&change)
    {
        const bool steady = m_steady;
        m_steady = true;
        change();
        m_steady = steady;
    }

    void invalidate() override;

private:
    // What a box layout reads of an item: equal measures give an equal layout.
    struct Measures {
        QLayoutItem *item = nullptr;
        QSize hint, minimum, maximum;
        Qt::Orientations expanding;
        Qt::Alignment alignment;
        bool empty = false;
        bool operator==(const Measures &) const = default;
    };
    static Measures measuresOf(QLayoutItem *item);
    // The items' measures now, into out; false when an item's height follows its width.
    bool measure(QList<Measures> &out) const;
    void beginSteady();
    void endSteady();

    bool m_steady = false;
    bool m_held = false;
    // The measures the layout was last given, kept until a request for a new layout passes:
    // no item's measures change without one.
    bool m_known = false;
    QList<Measures> m_before, m_now;
};

} // namespace qc
