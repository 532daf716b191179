/*
 * Builds the chart widgets of the validation tabs from a ValidationChartModel. An empty model
 * becomes a zero-size placeholder widget tagged with a dynamic property, and any other model
 * becomes a ValidationChartCanvas. chartCard places either under an icon-and-title row and reads
 * the tag, so that no gap is added above a placeholder. Each per-tool routine only picks the model
 * factory and passes the result on to validationChart. The overload taking a QPointer hands the
 * model to charts::keptChart, which can reuse a kept canvas instead of making a new one.
 */
#include "features/validation/charts/validation_charts.h"

#include "core/charts/chart_animation.h"
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/widget_pieces.h"
#include "core/widgets/wrapping_label.h"
#include "features/validation/charts/validation_chart_canvas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qc {

namespace {

// The dynamic property that marks the placeholder. emptyChart sets it and isEmptyChart reads it,
// so both must use this one constant.
const char *const kEmptyChartProperty = "emptyChart";

QWidget *emptyChart(QWidget *parent)
{
    auto *w = new QWidget(parent);
    // A fixed zero size lets the placeholder take no room in the card's layout.
    w->setFixedSize(0, 0);
    w->setProperty(kEmptyChartProperty, true);
    return w;
}

} // namespace

AppCard *chartCard(const QString &title, QWidget *chart, QWidget *parent)
{
    auto *card = new AppCard(nullptr, 16, parent);
    // As high as its content: a card over an empty chart is a title row, never a tall blank box.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QVBoxLayout *body = card->body();
    body->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel(QStringLiteral("insights"), colors::primary, 20, card), 0, Qt::AlignVCenter);
    // A leading right-to-left mark keeps a title that begins with a Latin word right to left.
    auto *label = new WrappingLabel(rtlLine(title), card);
    label->setObjectName(QStringLiteral("chartCardTitle"));
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, TextStyle::titleMedium);
    row->addWidget(label, 1);
    body->addLayout(row);

    // With a null chart the card is the title row alone.
    if (chart) {
        // The 12-pixel gap only separates a drawn chart from the title; a placeholder gets none,
        // so its card stays a bare title row.
        if (!isEmptyChart(chart))
            body->addSpacing(12);
        chart->setParent(card);
        body->addWidget(chart);
    }
    return card;
}

bool isEmptyChart(const QWidget *chart)
{
    // A null pointer, or any widget without the property, reads as false.
    return chart && chart->property(kEmptyChartProperty).toBool();
}

QWidget *validationChart(ValidationChartModel model, QWidget *parent)
{
    if (model.isEmpty())
        return emptyChart(parent);
    return new ValidationChartCanvas(std::move(model), parent);
}

QWidget *validationChart(ValidationChartModel model, QPointer<ValidationChartCanvas> &kept)
{
    // The placeholder is made without a parent and gets one when it is added to a layout or card;
    // kept is left untouched here.
    if (model.isEmpty())
        return emptyChart(nullptr);
    return charts::keptChart(kept, std::move(model));
}

QWidget *scatterWithLine(const QString &xTitle, std::vector<QPointF> data, const QString &yTitle,
                         std::vector<QPointF> line, QColor dataColor, QWidget *parent)
{
    return validationChart(
        ValidationChartModel::scatterWithLine(xTitle, std::move(data), yTitle, std::move(line), dataColor), parent);
}

QWidget *linearityChart(const QList<LinearityPoint> &points, QWidget *parent)
{
    return validationChart(ValidationChartModel::linearity(points), parent);
}

QWidget *cellLinChart(const QList<CellLinPoint> &tubes, QWidget *parent)
{
    return validationChart(ValidationChartModel::cellLin(tubes), parent);
}

QWidget *regressionChart(const QList<double> &xs, const QList<double> &ys, const RegressionResult &result,
                         QWidget *parent)
{
    return validationChart(ValidationChartModel::regression(xs, ys, result), parent);
}

QWidget *elisaChart(const QList<ElisaLinPoint> &dilutions, QWidget *parent)
{
    return validationChart(ValidationChartModel::elisa(dilutions), parent);
}

} // namespace qc
