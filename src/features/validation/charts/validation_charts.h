// The chart routines of the validation tool tabs: each returns a ready chart widget, or an
// empty element of zero size when there is too little to draw, and chartCard frames one
// under a title. A tab keeps its canvas from one change of its inputs to the next and hands it
// the new model, so that the chart animates to it.
#pragma once

#include "features/validation/validation_calc.h"
#include "features/validation/charts/validation_chart_model.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <vector>

class QWidget;

namespace qc {

class AppCard;
class ValidationChartCanvas;

// A card (padding 16) with a row of the 20-pixel insights icon in #2563EB and the title, then
// 12 pixels of space and the chart. The title always shows, also over an empty chart. The space
// above the card is the tab's own (its cards stand 16 pixels apart). chart may be nullptr.
AppCard *chartCard(const QString &title, QWidget *chart, QWidget *parent = nullptr);

// The canvas of a model, or the empty element when the model is empty.
QWidget *validationChart(ValidationChartModel model, QWidget *parent = nullptr);
// The same, kept from one change of the tab's inputs to the next: the canvas kept is handed the
// new model and animates to it (taken out of the card it stood in); made when there is none.
QWidget *validationChart(ValidationChartModel model, QPointer<ValidationChartCanvas> &kept);
// True for the empty element that the routines return when there is too little to draw.
bool isEmptyChart(const QWidget *chart);

QWidget *scatterWithLine(const QString &xTitle, std::vector<QPointF> data, const QString &yTitle,
                         std::vector<QPointF> line, QColor dataColor = ValidationChartModel::kDataColor,
                         QWidget *parent = nullptr);
QWidget *linearityChart(const QList<LinearityPoint> &points, QWidget *parent = nullptr);
QWidget *cellLinChart(const QList<CellLinPoint> &tubes, QWidget *parent = nullptr);
QWidget *regressionChart(const QList<double> &xs, const QList<double> &ys, const RegressionResult &result,
                         QWidget *parent = nullptr);
QWidget *elisaChart(const QList<ElisaLinPoint> &dilutions, QWidget *parent = nullptr);

} // namespace qc
