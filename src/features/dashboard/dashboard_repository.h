// The dashboard's own reading of the biochemistry tables: the eight counts of the day and the
// month, the newest violations and the mean CV of the last six Jalali months. Reads only.
#pragma once

#include "core/database/app_database.h"

#include <QCoroTask>
#include <QString>
#include <QVariantList>

#include <vector>

namespace qc {

// The eight counts, in the order of their statements and of the cards.
struct DashboardStats {
    qint64 testsToday = 0;
    qint64 validToday = 0;
    qint64 warningsThisMonth = 0;
    qint64 rejectsThisMonth = 0;
    qint64 activeLots = 0;
    qint64 expiringLots = 0;
    qint64 outOfControlAnalytes = 0;
    qint64 materials = 0;

    bool operator==(const DashboardStats &) const = default;
};

// One month of the trend: the mean CV in percent of its lot-and-analyte series (0 when none)
// and the Persian name of the Jalali month.
struct TrendItem {
    double cv = 0;
    QString label;

    bool operator==(const TrendItem &) const = default;
};

// The times one load counts from, all from one reading of the clock (local time).
struct DashboardMoments {
    static constexpr qint64 kHorizonMs = 2592000000; // 30 days

    qint64 now = 0;
    qint64 todayStart = 0; // local midnight of today
    qint64 monthStart = 0; // local midnight of day 1 of the current Jalali month
    qint64 horizon = 0;    // now + 30 days

    static DashboardMoments at(qint64 now);
};

// The six months of a trend ending with the month of a moment: the local midnight of each
// month's day 1 and of the next month's, seven boundaries, with the month names.
struct TrendMonths {
    std::vector<qint64> bounds; // 7 rising times
    QStringList labels;         // 6 names, oldest first

    static TrendMonths endingAt(qint64 now);
};

class DashboardRepository {
public:
    explicit DashboardRepository(AppDatabase &db);

    AppDatabase &database() const { return m_db; }

    // The eight counts, one statement each, in order, in one job.
    QCoro::Task<DashboardStats> load() const;
    // One raw query with positional parameters: the first column of the first row, 0 when it is null.
    QCoro::Task<qint64> count(QString sql, QVariantList args = {}) const;
    // The 8 newest violations with their analyte and material names (resolved ones too).
    QCoro::Task<sqlite::Rows> recentViolations() const;
    // Six items, oldest month first.
    QCoro::Task<std::vector<TrendItem>> monthlyCvTrend() const;

    static constexpr int kRecentLimit = 8;

private:
    AppDatabase &m_db;
};

} // namespace qc
