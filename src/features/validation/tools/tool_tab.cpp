/*
 * Builds the frame shared by the validation tool tabs: a ToolColumn with input cards at the top, a
 * results part in the middle and the records section at the bottom. On each refresh, renewResults
 * empties the results part. showTableCard and showChartCard then reuse the kept table and chart
 * cards, which are lasting results that clearResults leaves standing, so their widgets update in
 * place and do not have to be rebuilt. The kept cards are held through QPointer, which turns null
 * if a card is deleted elsewhere. The drop methods take the kept cards out when nothing is left to
 * show.
 */
#include "features/validation/tools/tool_tab.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/widget_pieces.h"
#include "features/validation/charts/validation_chart_canvas.h"
#include "features/validation/charts/validation_charts.h"
#include "features/validation/records/records_section.h"
#include "features/validation/records/savable_tool_state.h"
#include "features/validation/tools/tool_pieces.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qc {

ToolTab::ToolTab(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_column = new ToolColumn(this);
    outer->addWidget(m_column);
}

AppCard *ToolTab::addInputCard(const QString &icon, const QString &title, const QString &help,
                               const QList<QWidget *> &fields, QWidget *data)
{
    auto *card = new AppCard(nullptr, 18, this);
    card->setObjectName(QStringLiteral("inputCard"));
    card->body()->setSpacing(12);
    card->body()->addWidget(cardTitle(icon, title, card));
    if (!help.isEmpty())
        card->body()->addWidget(smallText(help, card));
    // The fields go into a flow layout, so they wrap to the card's width instead of widening it.
    if (!fields.isEmpty()) {
        auto *row = new QWidget(card);
        auto *flow = new FlowLayout(row, 12, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (QWidget *f : fields)
            flow->addWidget(f);
        card->body()->addWidget(row);
    }
    if (data)
        card->body()->addWidget(data);
    m_column->addTop(card);
    return card;
}

void ToolTab::placeRecords(SavableToolState *records)
{
    m_column->addBottom(new RecordsSection(records, this));
    startDetached(records->loadRecords());
}

bool ToolTab::renewResults(bool outOfRange)
{
    // The results part is cleared even when the values were out of range, so numbers from an
    // earlier input never stand beside the field's refusal.
    m_column->clearResults();
    return !outOfRange;
}

AppCard *ToolTab::newResultsCard(const QString &name)
{
    // The card is made without a parent; it gets one when the caller adds it to the column.
    auto *card = new AppCard(nullptr, 18);
    card->setObjectName(name);
    card->body()->setSpacing(12);
    return card;
}

QLabel *ToolTab::addHeadline(AppCard *card, const QString &text)
{
    QLabel *line = plainTextLabel(text, TextStyle::titleMedium, card, true);
    line->setObjectName(QStringLiteral("limit"));
    line->setStyleSheet(QStringLiteral("color: %1;").arg(colors::primary.name()));
    card->body()->addWidget(line);
    card->body()->addWidget(dividerLine(card));
    return line;
}

ResultsTable *ToolTab::showTableCard(const QString &headline, const QStringList &header,
                                     const std::function<void(AppCard *)> &under)
{
    // A card that gains or loses its headline is made anew (rare: only when the input turns
    // readable or unreadable), so that no headline lingers hidden.
    if (m_tableCard && (m_tableHeadline != nullptr) == headline.isEmpty())
        dropTableCard();
    if (!m_tableCard) {
        AppCard *card = newResultsCard();
        if (!headline.isEmpty())
            m_tableHeadline = addHeadline(card, headline);
        m_table = new ResultsTable(header, card);
        card->body()->addWidget(m_table);
        if (under)
            under(card);
        m_tableCard = card;
        // As a lasting result, the card survives later clearResults calls, so a change only
        // touches the table rows that differ.
        m_column->addLastingResult(card);
    } else if (m_tableHeadline && m_tableHeadline->text() != headline) {
        m_tableHeadline->setText(headline);
    }
    return m_table;
}

void ToolTab::dropTableCard()
{
    m_column->dropResult(m_tableCard);
    m_tableCard = nullptr;
    m_tableHeadline = nullptr;
    m_table = nullptr;
}

void ToolTab::showChartCard(const QString &title, ValidationChartModel model)
{
    // Emptiness is read before either lambda can move the model away. Only one of the two lambdas
    // runs, so the single move is enough.
    const bool empty = model.isEmpty();
    showChartCard(
        title, empty, [&] { return validationChart(std::move(model), m_chart); },
        [&] { m_chart->setModel(std::move(model)); });
}

void ToolTab::showChartCard(const QString &title, bool empty, const std::function<QWidget *()> &make,
                            const std::function<void()> &update)
{
    // If the title changes, or the model turns empty or not empty, the card is rebuilt rather than
    // patched.
    if (m_chartCard && (m_chartEmpty != empty || m_chartTitle != title))
        dropChartCard();
    if (m_chartCard) {
        // A kept empty card holds the empty element, not a canvas, so there is nothing to hand a
        // model to.
        if (!empty)
            update();
        return;
    }
    AppCard *card = chartCard(title, make());
    card->setObjectName(QStringLiteral("chartCard"));
    m_chartCard = card;
    m_chartTitle = title;
    m_chartEmpty = empty;
    // As a trailing result, the chart stays below any results that are added after it.
    m_column->addTrailingResult(card);
}

void ToolTab::dropChartCard()
{
    m_column->dropResult(m_chartCard);
    m_chartCard = nullptr;
}

void ToolTab::dropKeptResults()
{
    dropTableCard();
    dropChartCard();
}

} // namespace qc
