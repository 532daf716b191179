/*
 * Builds the chart widget as one column: the canvas, a fixed-height notice shown in its place when
 * the model is empty, and two hint rows. setModel reads what it needs from the model before moving
 * it into the canvas, then shows only the parts that apply. The canvas colours come from the
 * widget's palette and are applied again on palette or style changes.
 */
#include "features/biochemistry/lj_chart.h"

#include "features/biochemistry/lj_chart_canvas.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qc {

namespace {

constexpr int kHintGap = 6;
constexpr int kHintIconSize = 16;

// Builds a row of a fixed-size icon label and a wrapping plain-text label. The icon name and
// colour are only stored as dynamic properties on the label named "hintIcon", and this code draws
// nothing on it.
QWidget *hintRow(QWidget *parent, const QString &icon, const QColor &color, const QString &text)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *iconLabel = new QLabel(row);
    iconLabel->setObjectName(QStringLiteral("hintIcon"));
    iconLabel->setFixedSize(kHintIconSize, kHintIconSize);
    iconLabel->setProperty("iconName", icon);
    iconLabel->setProperty("iconColor", color);
    auto *textLabel = new QLabel(text, row);
    textLabel->setObjectName(QStringLiteral("hintText"));
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);
    // AlignTop keeps the icon level with the first line when the text wraps, and the stretch of 1
    // gives the text all the spare width.
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    layout->addWidget(textLabel, 1);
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
    m_emptyText = new QLabel(QStringLiteral("برای نمایش نمودار حداقل به پروفایل آماری (میانگین/SD) نیاز است."), m_empty);
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyLayout->addWidget(m_emptyText);
    layout->addWidget(m_empty);

    m_flaggedHint = hintRow(this, QStringLiteral("ads_click"), QColor(0x25, 0x63, 0xEB),
                            QStringLiteral("روی نقطه‌های نارنجی یا قرمز کلیک کنید تا همان داده در فهرست پایین نشان "
                                           "داده شود."));
    m_crossHint = hintRow(this, QStringLiteral("close"), QColor(0xEF, 0x44, 0x44),
                          QStringLiteral("علامت ضربدر: نتیجه‌ی تأییدنشده — در نمودار نمایش داده می‌شود ولی در "
                                         "محاسبات شرکت ندارد."));
    layout->addWidget(m_flaggedHint);
    layout->addWidget(m_crossHint);

    // applyTheme runs before the first model, so the canvas has its colours from the start. The
    // call to setModel then sets the visibility of every part for a default model.
    applyTheme();
    setModel(LjChartModel());
}

void LeveyJenningsChart::setModel(LjChartModel model)
{
    // These are worked out before the move, because model is gone once it is handed to the canvas.
    // For an empty model both hints stay hidden, whatever its points would say.
    const bool empty = model.isEmpty();
    const bool flagged = !empty && model.anyFlagged();
    const bool crossed = !empty && model.anyNotConfirmed();
    m_canvas->setModel(std::move(model));
    m_canvas->setVisible(!empty);
    m_empty->setVisible(empty);
    m_flaggedHint->setVisible(flagged);
    m_crossHint->setVisible(crossed);
}

const LjChartModel &LeveyJenningsChart::model() const
{
    return m_canvas->model();
}

void LeveyJenningsChart::setOnPointIndexTap(std::function<void(int)> onTap)
{
    m_canvas->setOnTap(std::move(onTap));
}

void LeveyJenningsChart::changeEvent(QEvent *event)
{
    // Only palette and style changes reach applyTheme; every event still goes on to QWidget.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyTheme();
    QWidget::changeEvent(event);
}

void LeveyJenningsChart::applyTheme()
{
    const QPalette pal = palette();
    m_canvas->setColors(pal.color(QPalette::Base), pal.color(QPalette::Mid), pal.color(QPalette::PlaceholderText));
}

} // namespace qc
