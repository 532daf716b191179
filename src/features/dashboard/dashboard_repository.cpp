/*
 * Reads the dashboard's data from the database as coroutines. Each method hands a lambda to
 * m_db.run and awaits the job, so the SQL runs inside that callback's Connection. load() gathers
 * eight counts against the start of today, the start of the Jalali month and a horizon ahead.
 * recentViolations() joins violations to their analyte and material names. monthlyCvTrend() groups
 * the last six Jalali months' entries by lot and analyte and averages the per-group CVs.
 * DashboardMoments and TrendMonths compute the time bounds these queries use.
 */
#include "features/dashboard/dashboard_repository.h"

#include "core/utils/jalali_calendar.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/stats.h"

#include <QCoroFuture>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace qc {

namespace {

using sqlite::Connection;

qint64 firstValue(Connection &c, const QString &sql, const QVariantList &args)
{
    const sqlite::Rows rows = c.query(sql, args);
    // No row, or a row with no columns, counts as 0, and so does a NULL value.
    if (rows.empty() || rows.front().isEmpty())
        return 0;
    const QVariant v = rows.front().first();
    return v.isNull() ? 0 : v.toLongLong();
}

} // namespace

DashboardMoments DashboardMoments::at(qint64 now)
{
    DashboardMoments m;
    m.now = now;
    // fromMSecsSinceEpoch uses local time, so today starts at local midnight.
    m.todayStart = QDateTime::fromMSecsSinceEpoch(now).date().startOfDay().toMSecsSinceEpoch();
    m.monthStart = JalaliUtils::startOfCurrentJalaliMonth(now);
    m.horizon = now + kHorizonMs;
    return m;
}

TrendMonths TrendMonths::endingAt(qint64 now)
{
    const JalaliDate today = JalaliCalendar::fromGregorian(QDateTime::fromMSecsSinceEpoch(now).date());
    int year = today.year;
    // Goes back five months so the current one is the sixth. For month 3, −2 wraps to month 10 of
    // the previous year.
    int month = today.month - 5;
    while (month < 1) {
        month += 12;
        year -= 1;
    }
    TrendMonths out;
    // Seven bounds close six ranges: the seventh is the start of the month after the current one,
    // so it gets no label.
    for (int i = 0; i < 7; ++i) {
        out.bounds.push_back(JalaliUtils::startOfJalaliMonth(year, month));
        if (i < 6)
            out.labels << JalaliUtils::monthNames().at(month - 1);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return out;
}

DashboardRepository::DashboardRepository(AppDatabase &db) : m_db(db) {}

QCoro::Task<DashboardStats> DashboardRepository::load() const
{
    const DashboardMoments t = DashboardMoments::at(JalaliUtils::nowMs());
    DatabaseJob<DashboardStats> job = m_db.run([t](Connection &c) {
        DashboardStats s;
        s.testsToday = firstValue(c, QStringLiteral("SELECT COUNT(*) FROM entries WHERE entered_at >= ?"), {t.todayStart});
        // An entry with no verdict counts as valid.
        s.validToday = firstValue(
            c, QStringLiteral("SELECT COUNT(*) FROM entries WHERE entered_at >= ? AND (verdict = 'accept' OR verdict IS NULL)"),
            {t.todayStart});
        s.warningsThisMonth = firstValue(
            c, QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE created_at >= ? AND verdict = 'warning'"),
            {t.monthStart});
        s.rejectsThisMonth = firstValue(
            c, QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE created_at >= ? AND verdict = 'reject'"),
            {t.monthStart});
        s.activeLots = firstValue(c, QStringLiteral("SELECT COUNT(*) FROM control_lots WHERE status = 'active'"), {});
        // BETWEEN includes both ends, so a lot expiring exactly now or exactly at the horizon is
        // counted.
        s.expiringLots = firstValue(
            c,
            QStringLiteral("SELECT COUNT(*) FROM control_lots WHERE expire_date IS NOT NULL AND expire_date BETWEEN ? AND ?"),
            {t.now, t.horizon});
        // DISTINCT counts an analyte once, however many rejects it had this month.
        s.outOfControlAnalytes = firstValue(c,
                                            QStringLiteral("SELECT COUNT(DISTINCT e.analyte_id) FROM westgard_violations v\n"
                                                           "JOIN entries e ON e.id = v.entry_id\n"
                                                           "WHERE v.created_at >= ? AND v.verdict = 'reject'"),
                                            {t.monthStart});
        s.materials = firstValue(c, QStringLiteral("SELECT COUNT(*) FROM control_materials"), {});
        return s;
    });
    co_return co_await job;
}

QCoro::Task<qint64> DashboardRepository::count(QString sql, QVariantList args) const
{
    DatabaseJob<qint64> job = m_db.run([sql, args](Connection &c) { return firstValue(c, sql, args); });
    co_return co_await job;
}

QCoro::Task<sqlite::Rows> DashboardRepository::recentViolations() const
{
    DatabaseJob<sqlite::Rows> job = m_db.run([](Connection &c) {
        // Inner joins drop any violation whose entry, analyte, lot or material row is missing; the
        // rest come newest first, at most kRecentLimit of them.
        return c.query(QStringLiteral("SELECT v.rule, v.verdict, v.created_at, a.name AS analyte, m.name AS material\n"
                                      "FROM westgard_violations v\n"
                                      "JOIN entries e ON e.id = v.entry_id\n"
                                      "JOIN analytes a ON a.id = e.analyte_id\n"
                                      "JOIN control_lots l ON l.id = e.lot_id\n"
                                      "JOIN control_materials m ON m.id = l.material_id\n"
                                      "ORDER BY v.created_at DESC LIMIT ?"),
                       {kRecentLimit});
    });
    co_return co_await job;
}

QCoro::Task<std::vector<TrendItem>> DashboardRepository::monthlyCvTrend() const
{
    const TrendMonths months = TrendMonths::endingAt(JalaliUtils::nowMs());
    DatabaseJob<std::vector<TrendItem>> job = m_db.run([months](Connection &c) {
        // Per month: lot and analyte -> values, in time order.
        std::vector<std::map<std::pair<qint64, qint64>, QList<double>>> groups(6);
        sqlite::Statement st(c, QStringLiteral("SELECT lot_id, analyte_id, value, entered_at\n"
                                               "FROM entries\n"
                                               "WHERE is_rejected = 0 AND entered_at >= ?\n"
                                               "ORDER BY entered_at ASC"));
        // Only the lower bound goes into the SQL; rows after the last bound are read and then
        // dropped in the loop.
        st.bindAll({months.bounds.front()});
        while (st.step()) {
            const sqlite::Row row = st.row();
            const qint64 at = row.value(QStringLiteral("entered_at")).toLongLong();
            // The month whose start is the last boundary at or before the row; later rows are skipped.
            const auto next = std::upper_bound(months.bounds.begin(), months.bounds.end(), at);
            // upper_bound finds the first bound after the row, so one step back is its month. A
            // row exactly at bounds[2] gives index 2; a row at or after bounds[6] gives 6 and is
            // skipped.
            const auto index = next - months.bounds.begin() - 1;
            if (index < 0 || index >= 6)
                continue;
            groups[size_t(index)][{row.value(QStringLiteral("lot_id")).toLongLong(),
                                   row.value(QStringLiteral("analyte_id")).toLongLong()}]
                .append(row.value(QStringLiteral("value")).toDouble());
        }
        std::vector<TrendItem> items;
        for (int m = 0; m < 6; ++m) {
            double sum = 0;
            int kept = 0;
            for (const auto &[key, values] : groups[size_t(m)]) {
                // A group needs at least two values to have a CV.
                if (values.size() < 2)
                    continue;
                const double cv = Stats::compute(values).cv;
                // NaN and negative CVs fail this too; an infinite one (values stored by an older
                // version beyond what the program carries) would take the axis with it.
                if (cv > 0 && std::isfinite(cv)) {
                    sum += cv;
                    ++kept;
                }
            }
            // A month's CV is the mean of its groups' CVs, e.g. 2.0 and 4.0 give 3.0. A month with
            // no usable group stores 0, which the chart treats as no point.
            items.push_back({kept ? sum / kept : 0.0, months.labels.at(m)});
        }
        return items;
    });
    co_return co_await job;
}

} // namespace qc
