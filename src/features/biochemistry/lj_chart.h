// The Levey-Jennings chart of one analyte in one lot: the results in order against the
// centre and its +-1, 2 and 3 SD lines, each point in its verdict's colour; a tap on a
// flagged point hands it to the caller. Below the chart, hints on how to read it.
#pragma once

#include "features/biochemistry/lj_chart_model.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace qc {

class LjChartCanvas;

class LeveyJenningsChart : public QWidget {
    Q_OBJECT
public:
    explicit LeveyJenningsChart(QWidget *parent = nullptr);

    // Draws the given chart (an empty model shows the notice in place of the chart).
    void setModel(LjChartModel model);
    const LjChartModel &model() const;

    // Called with the index (in result order) of a tapped flagged point.
    void setOnPointIndexTap(std::function<void(int)> onTap);

    // The parts, for tests and screenshots.
    LjChartCanvas *canvas() const { return m_canvas; }
    QWidget *emptyNotice() const { return m_empty; }
    QWidget *flaggedHint() const { return m_flaggedHint; }
    QWidget *crossHint() const { return m_crossHint; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    LjChartCanvas *m_canvas = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_flaggedHint = nullptr;
    QWidget *m_crossHint = nullptr;
};

} // namespace qc
