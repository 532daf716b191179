// The dashboard module's page: the greeting with the refresh button, the eight counts of the
// day and the month in a grid, the monthly CV trend and the newest Westgard violations.
#pragma once

#include "features/dashboard/dashboard_page_state.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qc {

class ElidedLabel;

class AppCard;
class CvTrendChart;
class ReadFailurePanel;
class StatCard;

// The grid of the eight cards: columns by its width, each card 2.2 times as wide as high.
class StatGrid : public QWidget {
public:
    static constexpr int kGap = 14;
    explicit StatGrid(QWidget *parent = nullptr);
    void setCards(const std::vector<CardData> &cards);
    int columns() const { return DashboardPageState::columnsFor(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QList<QWidget *> cells() const { return m_cells; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QSize cellSize(int width, int columns);
    void place();
    QList<QWidget *> m_cells;
    QList<StatCard *> m_cards;
};

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(QWidget *parent = nullptr);

    DashboardPageState &state() { return *m_state; }
    StatGrid *grid() const { return m_grid; }
    CvTrendChart *chart() const { return m_chart; }
    ReadFailurePanel *readFailure() const { return m_failure; }
    // Reads the page again (the refresh button).
    void load();

private:
    void redraw();
    void rebuildRecent();

    DashboardPageState *m_state = nullptr;
    QScrollArea *m_scroll = nullptr;
    ElidedLabel *m_greeting = nullptr;
    QLabel *m_date = nullptr;
    QPushButton *m_refresh = nullptr;
    QWidget *m_ring = nullptr;
    ReadFailurePanel *m_failure = nullptr;
    QWidget *m_body = nullptr;
    StatGrid *m_grid = nullptr;
    CvTrendChart *m_chart = nullptr;
    QWidget *m_chartEmpty = nullptr;
    AppCard *m_recentCard = nullptr;
};

} // namespace qc
