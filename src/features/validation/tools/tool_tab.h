// The frame every validation tool tab shares: a scrolling column with the input card at the
// top, the results and chart cards that each change rebuilds, and the records section last.
#pragma once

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
    // field says why, with toolText::outOfRange()), and its tab builds no report of them, so it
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

private:
    ToolColumn *m_column = nullptr;
    QPointer<AppCard> m_tableCard;
    QLabel *m_tableHeadline = nullptr;
    ResultsTable *m_table = nullptr;
};

} // namespace qc
