// The Levey-Jennings chart of one analyte in one lot: the results in order against the
// centre and its +-1, 2 and 3 SD lines, each point in its verdict's colour; a tap on a
// flagged point hands it to the caller. Below the chart, hints on how to read it.
#pragma once

#include "features/biochemistry/biochem_service.h"
#include "features/biochemistry/chart/lj_chart_model.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace qc {

class LjChartCanvas;

class LeveyJenningsChart : public QWidget {
    Q_OBJECT
public:
    explicit LeveyJenningsChart(QWidget *parent = nullptr);

    // The series to draw; everything shown is derived from it.
    void setQc(AnalyteQc qc);
    const AnalyteQc &qc() const { return m_qc; }

    // A point is flagged when its verdict is not accept: drawn amber or red, and tappable.
    static bool isFlagged(const EvaluatedPoint &point) { return LjChartModel::isFlagged(point.result.verdict); }

    // Called with (a copy of) the point of a tapped flagged result.
    void setOnPointTap(std::function<void(const EvaluatedPoint &)> onPointTap);

    // The chart drawn now.
    const LjChartModel &model() const;

    // The parts, for tests and screenshots.
    LjChartCanvas *canvas() const { return m_canvas; }
    QWidget *emptyNotice() const { return m_empty; }
    QWidget *flaggedHint() const { return m_flaggedHint; }
    QWidget *crossHint() const { return m_crossHint; }

private:
    void showModel(LjChartModel model);
    void showHints();
    void pointTapped(int index);

    AnalyteQc m_qc;
    // The canvas's model version when this chart last gave it the model of m_qc.
    std::optional<quint64> m_shownVersion;
    std::function<void(const EvaluatedPoint &)> m_onPointTap;
    LjChartCanvas *m_canvas = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_flaggedHint = nullptr;
    QWidget *m_crossHint = nullptr;
};

} // namespace qc
