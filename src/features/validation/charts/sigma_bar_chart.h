// The sigma bar chart of the bias, total error and sigma tool: one bar per test in its tier's
// colour, the dashed lines at sigma 6 and 3, and the test names under the bars. A pure model
// (ranges, bars, labels, hit test) under a painted canvas.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace qc {

namespace charts {
class ChartAnimation;
}

// The five sigma tiers, best first; the order is the guide's and the legend's.
enum class SigmaTier { excellent, good, moderate, poor, unacceptable };

namespace sigmaTier {
SigmaTier forSigma(double sigma);  // >= 6, >= 5, >= 4, >= 3, else (and for NaN) unacceptable
QString label(SigmaTier tier);
QString range(SigmaTier tier);
QColor color(SigmaTier tier);     // on screen
QColor pdfColor(SigmaTier tier);  // in the report
QList<SigmaTier> all();
} // namespace sigmaTier

struct SigmaBarModel {
    QList<QString> names;
    QList<double> sigmas;
    double yMin = 0, yMax = 6.5;
    bool zeroLine = false;

    static SigmaBarModel build(const QList<QString> &names, const QList<double> &sigmas);
    bool empty() const { return sigmas.isEmpty(); }
    // The name under bar i: 11 characters or more are cut to 9 and "…".
    static QString shortName(const QString &name);
    // The label drawn under bar i: its short name, read by the one rule for a typed name
    // ("HDL کلستر…" from the right, "Glucose" from the left).
    QString label(int i) const;
    // Where the label under bar i is drawn in the plot: centred under its bar, at most 120 pixels
    // wide and never wider than the step between two bars less a gap, so that neighbours stay apart.
    QRectF labelRect(int i, const QRectF &plot) const;
    // The label as it is drawn in labelRect in the font: whole when it fits, else cut further
    // with "…" at its end; empty when not even one character and "…" fit (the bar's tooltip
    // still names it).
    QString fittedLabel(int i, const QRectF &plot, const QFont &font) const;
    // The bar's two-line tooltip.
    QString tooltip(int i) const;
    // The plot area inside a widget of the size, and the bar rectangles in it.
    static QRectF plotRect(QSizeF size);
    QRectF barRect(int i, const QRectF &plot) const;
    double yToPixel(double y, const QRectF &plot) const;
    std::optional<int> barAt(QPointF pos, QSizeF size) const;

    // The dashed reference lines (6, then 3) that fall inside the range, each with the place of
    // its label in a widget of the size for a label of labelSize: in the band right of the plot,
    // where no bar can be, centred on its line; where the lines stand too close for that, stacked
    // apart in their order (6 over 3), inside the widget.
    struct RefLabel {
        double value = 0;
        QString text;
        QColor color;
        QRectF box;
    };
    // The size of the larger label in its font (bold, 10 pixels), as the band right of the
    // plot is measured from it.
    static QSizeF refLabelSize();
    std::vector<RefLabel> refLabels(QSizeF size, QSizeF labelSize) const;

    // Part-way (t in 0..1) from one chart to another: the range and the bars both charts have
    // move linearly, new bars grow from 0; names and colours are those of the new chart.
    static SigmaBarModel interpolate(const SigmaBarModel &from, const SigmaBarModel &to, double t);
};

class SigmaBarChart : public QWidget {
    Q_OBJECT
public:
    explicit SigmaBarChart(SigmaBarModel model, QWidget *parent = nullptr);
    const SigmaBarModel &model() const { return m_model; }
    // Shows a new chart; a change from a chart already shown animates linearly over 150 ms.
    void setModel(SigmaBarModel model);
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *) override;

private:
    SigmaBarModel m_model;     // the chart as it is now (hit tests and tooltips use it)
    SigmaBarModel m_previous;  // where the animation started
    charts::ChartAnimation *m_animation = nullptr;
    std::optional<int> m_hovered;
};

// The chart, or an empty element of zero size when there is nothing to draw.
QWidget *sigmaBarChart(const QList<QString> &names, const QList<double> &sigmas, QWidget *parent = nullptr);
// The same, kept from one change of the tab's rows to the next: the chart kept is handed the new
// bars and animates to them; made when there is none.
QWidget *sigmaBarChart(const QList<QString> &names, const QList<double> &sigmas, QPointer<SigmaBarChart> &kept);

} // namespace qc
