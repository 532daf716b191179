// The painted validation chart: grid, border, tick labels, axis titles, the dashed reference
// line, the extra horizontal lines, the data points and the tooltip of the point under the
// pointer. Always laid out left to right, also inside the right-to-left window; 260 pixels high.
#pragma once

#include "features/validation/charts/validation_chart_model.h"

#include <QWidget>

#include <optional>

namespace qc {

namespace charts {
class ChartAnimation;
}

class ValidationChartCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ValidationChartCanvas(ValidationChartModel model = {}, QWidget *parent = nullptr);

    // Shows a new chart; a change from a chart already shown animates linearly over 150 ms.
    void setModel(ValidationChartModel model);
    const ValidationChartModel &model() const { return m_model; }
    // The change animation runs (the chart is part-way from the previous data to the model).
    bool isAnimating() const;

    // The data point whose tooltip shows now.
    std::optional<int> hovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ValidationChartModel m_model;     // the chart as it is now (hit tests and tooltips use it)
    ValidationChartModel m_previous;  // where the animation started
    charts::ChartAnimation *m_animation = nullptr;
    std::optional<int> m_hovered;
};

} // namespace qc
