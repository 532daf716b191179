// The change animation of a painted chart: a progress from 0 to 1 over 150 ms, linear, that
// repaints the chart at every step. The chart draws its old data moved that far to the new.
#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace qc::charts {

class ChartAnimation : public QObject {
public:
    static constexpr int kDurationMs = 150;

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

} // namespace qc::charts
