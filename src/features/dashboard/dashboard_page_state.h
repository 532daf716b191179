// The state of the dashboard: the counts, the newest violations and the CV trend of one load,
// and the rules of the screen (cards, grid columns, greeting).
#pragma once

#include "features/dashboard/dashboard_repository.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace qc {

struct User;

// One dashboard card.
struct CardData {
    QString label;
    QString value; // the count as decimal text
    QString icon;
    QColor color;
};

class DashboardPageState : public QObject {
    Q_OBJECT
public:
    explicit DashboardPageState(QObject *parent = nullptr);

    DashboardRepository &repo();

    DashboardStats stats;
    sqlite::Rows recent;
    std::vector<TrendItem> trend;
    bool loading = true;

    // Reads the counts, the violations and the trend; stores the three together only when all
    // were read and the screen is still there. A failure changes nothing.
    QCoro::Task<> load();
    // What a failed load says.
    static QString notReadText();

    // The eight cards in their order.
    static std::vector<CardData> cards(const DashboardStats &stats);
    // 4, 3, 2 or 1 columns above 1100, 720 and 460 pixels (each bound exclusive).
    static int columnsFor(int width);
    // "سلام، <full name> 👋" (no name when nobody is signed in).
    static QString greeting(const std::optional<User> &user);
    // "<weekday> • <date> • داشبورد کنترل کیفیت"
    static QString dateLine(qint64 now);
    // "<material> - <analyte> | قانون <rule>"
    static QString violationText(const sqlite::Row &row);

Q_SIGNALS:
    void changed();

private:
    DashboardRepository *m_repo = nullptr;
};

} // namespace qc
