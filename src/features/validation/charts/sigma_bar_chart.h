// The sigma bar chart of the bias, total error and sigma tool: one bar per test in its tier's
// colour, the dashed lines at sigma 6 and 3, and the test names under the bars. A pure model
// (ranges, bars, labels, hit test) under a painted canvas.
#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace qc {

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
    // The bar's two-line tooltip.
    QString tooltip(int i) const;
    // The plot area inside a widget of the size, and the bar rectangles in it.
    static QRectF plotRect(QSizeF size);
    QRectF barRect(int i, const QRectF &plot) const;
    double yToPixel(double y, const QRectF &plot) const;
    std::optional<int> barAt(QPointF pos, QSizeF size) const;
};

class SigmaBarChart : public QWidget {
    Q_OBJECT
public:
    explicit SigmaBarChart(SigmaBarModel model, QWidget *parent = nullptr);
    const SigmaBarModel &model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *) override;

private:
    SigmaBarModel m_model;
    std::optional<int> m_hovered;
};

// The chart, or an empty element of zero size when there is nothing to draw.
QWidget *sigmaBarChart(const QList<QString> &names, const QList<double> &sigmas, QWidget *parent = nullptr);

} // namespace qc
