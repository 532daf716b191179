// The frame every validation tool tab shares: a scrolling column with the input card at the
// top, the results and chart cards that each change brings up to date, and the records section
// last.
#pragma once

#include "features/validation/charts/validation_chart_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

namespace qc {

class AppCard;
class ResultsTable;
class SavableToolState;
class ToolColumn;
class ValidationChartCanvas;

class ToolTab : public QWidget {
    Q_OBJECT
public:
    explicit ToolTab(const QString &name, QWidget *parent = nullptr);

    ToolColumn *column() const { return m_column; }

protected:
    // The input card: its heading, an optional help text, a wrapping row of fields and, when
    // given, the data field under them. Placed at the top of the column.
    AppCard *addInputCard(const QString &icon, const QString &title, const QString &help,
                          const QList<QWidget *> &fields, QWidget *data);
    // The records section at the end of the column; the saved records are asked for now.
    void placeRecords(SavableToolState *records);
    // Empties the results part for a refresh; false when nothing is to follow: a calculation
    // whose values were too large for its arithmetic shows no number and no chart at all (its
    // field says why, with toolText::outOfRange), and its tab builds no report of them, so it
    // can neither be saved nor printed.
    bool renewResults(bool outOfRange);
    // A card for the results part (the caller fills it and hands it to column()->addResult).
    static AppCard *newResultsCard(const QString &name = QStringLiteral("resultsCard"));
    // A results card's heading line in the primary colour, followed by a divider.
    static QLabel *addHeadline(AppCard *card, const QString &text);
    // The results card of a headline over a results table, kept while the tab has results so
    // that a change updates it in place: made on the first call (with `under` adding what stands
    // below the table), its headline set on every call. Call it after column()->clearResults()
    // and before adding the results that follow it; the caller fills the returned table.
    ResultsTable *showTableCard(const QString &headline, const QStringList &header,
                                const std::function<void(AppCard *)> &under = {});
    // No results: the kept card goes.
    void dropTableCard();

    // The chart card (named "chartCard") that stands last in the results part, kept while the
    // tab shows a chart: a change hands the kept canvas its new model, so the chart animates to
    // it, and the card with its title stays where it is. The card is made anew only when the
    // title changes or the model turns empty or not (then it holds the empty element).
    void showChartCard(const QString &title, ValidationChartModel model);
    // The same for another kind of chart: make gives the card's chart (its canvas or the empty
    // element) and is called only when the card is made; update hands the kept canvas the new
    // model and is called only when the card stays.
    void showChartCard(const QString &title, bool empty, const std::function<QWidget *()> &make,
                       const std::function<void()> &update);
    // No chart: the kept card goes.
    void dropChartCard();
    // No results at all: the kept table and chart cards go.
    void dropKeptResults();

private:
    ToolColumn *m_column = nullptr;
    QPointer<AppCard> m_tableCard;
    QLabel *m_tableHeadline = nullptr;
    ResultsTable *m_table = nullptr;
    QPointer<AppCard> m_chartCard;
    QString m_chartTitle;
    bool m_chartEmpty = false;
    QPointer<ValidationChartCanvas> m_chart;
};

} // namespace qc
