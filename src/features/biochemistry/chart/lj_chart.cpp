/*
 * Shows the Levey-Jennings chart of one series: a canvas, a placeholder shown instead of it when
 * the model is empty, and two hint rows below. setQc either extends the canvas model with the new
 * points or builds a new model from the series. After each update, showHints reads the canvas
 * model to decide which of the canvas, placeholder and hints are visible. Taps on the canvas reach
 * the caller's callback through pointTapped, with the tapped point copied from the stored series.
 * m_shownVersion holds the canvas model version this chart last set, so a model replaced by other
 * code forces a full rebuild.
 */
#include "features/biochemistry/chart/lj_chart.h"

#include "features/biochemistry/chart/lj_chart_canvas.h"

#include "core/charts/chart_animation.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icons.h"
#include "core/widgets/wrapping_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qc {

namespace {

constexpr int kHintGap = 6;
constexpr int kHintIconSize = 16;

// The label takes stretch 1 so the text gets the spare width. Both widgets are top-aligned so the
// icon stays beside the first line when the text wraps. The pixmap is drawn at the row's device
// pixel ratio.
QWidget *hintRow(QWidget *parent, const QString &icon, const QColor &color, const QString &text)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *iconLabel = new QLabel(row);
    iconLabel->setObjectName(QStringLiteral("hintIcon"));
    iconLabel->setFixedSize(kHintIconSize, kHintIconSize);
    iconLabel->setPixmap(iconPixmap(icon, color, kHintIconSize, row->devicePixelRatioF()));
    auto *textLabel = new WrappingLabel(text, row);
    textLabel->setObjectName(QStringLiteral("hintText"));
    textLabel->setTextFormat(Qt::PlainText);
    setTextStyle(textLabel, TextStyle::bodySmall);
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    layout->addWidget(textLabel, 1, Qt::AlignTop);
    return row;
}

} // namespace

LeveyJenningsChart::LeveyJenningsChart(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kHintGap);

    m_canvas = new LjChartCanvas(this);
    layout->addWidget(m_canvas);

    m_empty = new QWidget(this);
    m_empty->setFixedHeight(LjChartModel::kEmptyHeight);
    auto *emptyLayout = new QVBoxLayout(m_empty);
    auto *emptyText = new WrappingLabel(QStringLiteral("برای نمایش نمودار حداقل به پروفایل آماری (میانگین/SD) نیاز است."), m_empty);
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setAlignment(Qt::AlignCenter);
    setTextStyle(emptyText, TextStyle::bodySmall);
    emptyLayout->addWidget(emptyText);
    layout->addWidget(m_empty);

    m_flaggedHint = hintRow(this, QStringLiteral("ads_click"), colors::primary,
                            QStringLiteral("روی نقطه‌های نارنجی یا قرمز کلیک کنید تا همان داده در فهرست پایین نشان "
                                           "داده شود."));
    m_crossHint = hintRow(this, QStringLiteral("close"), colors::error,
                          QStringLiteral("علامت ضربدر: نتیجه‌ی تأییدنشده — در نمودار نمایش داده می‌شود ولی در "
                                         "محاسبات شرکت ندارد."));
    layout->addWidget(m_flaggedHint);
    layout->addWidget(m_crossHint);
    // Extra height given to the chart stays below it, not between the lines.
    layout->addStretch(1);

    m_canvas->setOnTap([this](int index) { pointTapped(index); });
    // An empty model at construction sets the visibility of every part before any series arrives:
    // only the placeholder shows.
    showModel(LjChartModel());
}

void LeveyJenningsChart::setQc(AnalyteQc qc)
{
    // A long series that only grew since it was drawn (a result added) extends the chart drawn:
    // the new points are made, not the whole series again.
    const bool grown = m_shownVersion == m_canvas->modelVersion() && !m_qc.points.isEmpty() &&
                       qc.points.startsWith(m_qc.points) &&
                       !charts::ChartAnimation::worthAnimating(size_t(qc.points.size()));
    // The series is stored before extendModel runs, because extendModel reads it from m_qc.
    m_qc = std::move(qc);
    if (grown) {
        m_canvas->extendModel(m_qc);
        showHints();
    } else {
        showModel(LjChartModel::fromQc(m_qc));
    }
    // Taken after either path, so the next setQc can tell whether the canvas still shows this
    // chart's model.
    m_shownVersion = m_canvas->modelVersion();
}

void LeveyJenningsChart::setOnPointTap(std::function<void(const EvaluatedPoint &)> onPointTap)
{
    m_onPointTap = std::move(onPointTap);
}

void LeveyJenningsChart::pointTapped(int index)
{
    // Taps are ignored when no callback is set or the index is outside the stored series.
    if (!m_onPointTap || index < 0 || index >= m_qc.points.size())
        return;
    // Copies: the callback may give this chart a new series, or even delete it.
    const EvaluatedPoint point = m_qc.points[index];
    const std::function<void(const EvaluatedPoint &)> callback = m_onPointTap;
    callback(point);
}

void LeveyJenningsChart::showModel(LjChartModel model)
{
    m_canvas->setModel(std::move(model));
    showHints();
}

void LeveyJenningsChart::showHints()
{
    const LjChartModel &model = m_canvas->model();
    const bool empty = model.isEmpty();
    // Both hints are off while the model is empty, so they never show beside the placeholder.
    const bool flagged = !empty && model.anyFlagged();
    const bool crossed = !empty && model.anyNotConfirmed();
    m_canvas->setVisible(!empty);
    m_empty->setVisible(empty);
    m_flaggedHint->setVisible(flagged);
    m_crossHint->setVisible(crossed);
}

const LjChartModel &LeveyJenningsChart::model() const
{
    return m_canvas->model();
}

} // namespace qc
