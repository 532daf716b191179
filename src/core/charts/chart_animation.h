// The change animation of a painted chart: a progress from 0 to 1 over 150 ms, linear, that
// repaints the chart at every step. The chart draws its old data moved that far to the new.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <utility>

class QVariantAnimation;
class QWidget;

namespace qc::charts {

class ChartAnimation : public QObject {
public:
    static constexpr int kDurationMs = 150;
    // A longer series does not animate: its frames would each move every point for a change no
    // one can see at that density, and keep the window busy after every change.
    static constexpr size_t kMaxAnimatedPoints = 5000;
    static bool worthAnimating(size_t points) { return points <= kMaxAnimatedPoints; }

    explicit ChartAnimation(QWidget *chart);

    // From 0 again when animate holds, else settled at 1 at once.
    void restart(bool animate);
    double progress() const { return m_progress; }
    bool isRunning() const { return m_progress < 1.0; }

private:
    QWidget *m_chart;
    QVariantAnimation *m_animation = nullptr;
    double m_progress = 1.0;
};

// The chart a screen keeps from one change of its data to the next, so that it animates from
// the old data to the new: taken out of the card it stood in (which the screen is about to
// drop) and handed the new model; made anew when there is none yet.
template <class Canvas, class Model>
Canvas *keptChart(QPointer<Canvas> &kept, Model model)
{
    if (!kept) {
        kept = new Canvas(std::move(model));
        return kept;
    }
    kept->setParent(nullptr);
    kept->setModel(std::move(model));
    return kept;
}

} // namespace qc::charts
