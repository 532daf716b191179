// The dashboard's painted CV trend chart: the curve of six months with its dots and the area
// below, the y labels in percent, the month names, a horizontal grid, the hover tooltip, and
// an animated change to new data. Laid out left to right inside the right-to-left window.
#pragma once

#include "features/dashboard/cv_trend_model.h"

#include <QWidget>

#include <optional>

namespace qc {

namespace charts {
class ChartAnimation;
}

class CvTrendChart : public QWidget {
    Q_OBJECT
public:
    explicit CvTrendChart(QWidget *parent = nullptr);

    // Shows new data; a change from a chart already shown animates over 150 ms.
    void setModel(CvTrendModel model);
    const CvTrendModel &model() const { return m_model; }
    QRectF plotRect() const { return CvTrendModel::plotRect(size()); }
    std::optional<int> hoveredPoint() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    CvTrendModel m_model;
    CvTrendModel m_previous;
    charts::ChartAnimation *m_animation = nullptr;
    std::optional<int> m_hovered;
};

} // namespace qc
