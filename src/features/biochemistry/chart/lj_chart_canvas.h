// The painted plot of the Levey-Jennings chart: series, markers, reference lines, grid,
// bottom labels, the hover tooltip, the hand cursor over flagged points and taps.
// Always laid out left to right, also inside the right-to-left window.
#pragma once

#include "features/biochemistry/chart/lj_chart_model.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qc {

namespace charts {
class ChartAnimation;
}

class LjChartCanvas : public QWidget {
    Q_OBJECT
public:
    explicit LjChartCanvas(QWidget *parent = nullptr);

    // Shows a new chart; a change from a chart already shown animates over 150 ms.
    void setModel(LjChartModel model);
    // As setModel(LjChartModel::fromQc(qc)) where the model shown was made for a series that
    // qc's series starts with and qc's is too long to animate: only the new points are made.
    void extendModel(const AnalyteQc &qc);
    // Changes with every model given, so that a caller knows whether the model is still its own.
    quint64 modelVersion() const { return m_version; }
    const LjChartModel &model() const { return m_model; }

    // Called with the index of the tapped flagged point.
    void setOnTap(std::function<void(int)> onTap) { m_onTap = std::move(onTap); }

    // The plot rectangle inside this widget (where x 0 .. xMax and the y range are mapped).
    QRectF plotRect() const;
    // The plot's border: as high as plotRect(), a little wider, so markers at the ends are whole.
    QRectF frameRect() const;

    // Where the labels of the reference lines stand, in the order of referenceLines().
    std::vector<QRectF> labelRects() const;

    // The points whose tooltip shows now (empty when none).
    const std::vector<int> &hovered() const { return m_hovered; }
    // Where that tooltip stands: clear of the markers of the hovered points and of the results
    // next to them, inside the widget.
    std::optional<QRectF> tooltipRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // What a paint of one model at one size draws, apart from colours: the part of the series
    // that can be seen, the point numbers under the plot and where the line labels stand. A
    // long series costs its points here, once; repaints (hover, theme) reuse it.
    struct Plan {
        QSize size;
        LjVisible visible;
        std::vector<std::pair<QRectF, QString>> xLabels;
        std::vector<QRectF> labelBoxes;
    };
    Plan makePlan(const LjChartModel &shown) const;
    void updateHover(QPointF pos);
    QString tooltipText() const;
    std::vector<QRectF> tooltipKeepClear(const LjChartModel &shown) const;

    LjChartModel m_model;    // the chart as it is now (hit tests and tooltips use it)
    LjChartModel m_previous; // where the animation started
    charts::ChartAnimation *m_animation = nullptr;
    std::vector<int> m_hovered;
    std::optional<Plan> m_plan;  // of m_model at its size, while no animation runs
    std::function<void(int)> m_onTap;
    quint64 m_version = 0;
};

} // namespace qc
