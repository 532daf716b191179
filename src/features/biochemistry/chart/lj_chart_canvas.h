// The painted plot of the Levey-Jennings chart: series, markers, reference lines, grid,
// bottom labels, the hover tooltip, the hand cursor over flagged points and taps.
// Always laid out left to right, also inside the right-to-left window.
#pragma once

#include "features/biochemistry/chart/lj_chart_model.h"

#include <QWidget>

#include <functional>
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
    const LjChartModel &model() const { return m_model; }

    // Called with the index of the tapped flagged point.
    void setOnTap(std::function<void(int)> onTap) { m_onTap = std::move(onTap); }

    // The plot rectangle inside this widget (where x 0 .. xMax and the y range are mapped).
    QRectF plotRect() const;
    // The plot's border: as high as plotRect(), a little wider, so markers at the ends are whole.
    QRectF frameRect() const;

    // The points whose tooltip shows now (empty when none).
    const std::vector<int> &hovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateHover(QPointF pos);
    void paintTooltip(QPainter &p, const LjChartModel &shown);

    LjChartModel m_model;    // the chart as it is now (hit tests and tooltips use it)
    LjChartModel m_previous; // where the animation started
    charts::ChartAnimation *m_animation = nullptr;
    std::vector<int> m_hovered;
    std::function<void(int)> m_onTap;
};

} // namespace qc
