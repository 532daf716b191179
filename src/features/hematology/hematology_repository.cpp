/*
 * Runs each operation as a lambda on the AppDatabase worker and awaits the resulting DatabaseJob
 * from a coroutine. The lambdas capture their arguments by copy, so each job holds its own values
 * while the caller is suspended. Reads pass through readRows, which maps every result row with
 * HemaWorksheetRow::fromMap. Lists come newest first, with the id breaking ties.
 */
#include "features/hematology/hematology_repository.h"

#include "core/database/row_gone.h"
#include "core/utils/jalali_utils.h"

#include <QCoroFuture>

#include <algorithm>

namespace qc {

namespace {

using sqlite::Connection;

// Same-millisecond sheets keep a defined order: the later insert counts as newer.
const QString kNewestFirst = QStringLiteral(" ORDER BY created_at DESC, id DESC");

std::vector<HemaWorksheetRow> readRows(const sqlite::Rows &rows)
{
    std::vector<HemaWorksheetRow> out;
    out.reserve(rows.size());
    for (const sqlite::Row &row : rows)
        out.push_back(HemaWorksheetRow::fromMap(row));
    return out;
}

// An empty optional becomes a null QVariant, which is bound as NULL in the insert.
QVariant optionalReal(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant();
}

QString limitClause(int limit)
{
    // Negative limits are clamped to 0, so a limit of -5 becomes " LIMIT 0" and the query returns
    // no rows.
    return QStringLiteral(" LIMIT ") + QString::number(std::max(0, limit));
}

} // namespace

HematologyRepository::HematologyRepository(AppDatabase &db) : m_db(db) {}

QCoro::Task<qint64> HematologyRepository::saveWorksheet(QString testType, QString title, qint64 refDate,
                                                        QString payload, QString summary) const
{
    // The creation time is taken when the save is asked for, before the job is queued on the
    // worker.
    const qint64 now = JalaliUtils::nowMs();
    DatabaseJob<qint64> job = m_db.run([=](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO hema_worksheet(test_type, title, ref_date, payload, summary, created_at)\n"
                                 "VALUES(?, ?, ?, ?, ?, ?)"),
                  {testType, title, refDate, payload, summary, now});
        // The new id is read inside the same job, on the same connection, right after the insert.
        return c.lastInsertRowId();
    });
    co_return co_await job;
}

QCoro::Task<bool> HematologyRepository::updateWorksheet(qint64 id, QString title, qint64 refDate, QString payload,
                                                        QString summary) const
{
    DatabaseJob<bool> job = m_db.run([=](Connection &c) {
        // The result is true only when the statement reports at least one changed row. For an id
        // that no longer exists it reports 0, and the caller falls back to an insert.
        return c.execute(QStringLiteral("UPDATE hema_worksheet\n"
                                        "   SET title = ?, ref_date = ?, payload = ?, summary = ?\n"
                                        " WHERE id = ?"),
                         {title, refDate, payload, summary, id})
            > 0;
    });
    co_return co_await job;
}

QCoro::Task<std::vector<HemaWorksheetRow>> HematologyRepository::allWorksheets() const
{
    DatabaseJob<std::vector<HemaWorksheetRow>> job = m_db.run([](Connection &c) {
        // Unlike worksheetHistory, this read has a fixed cap of 100 rows.
        return readRows(c.query(QStringLiteral("SELECT * FROM hema_worksheet") + kNewestFirst + limitClause(100)));
    });
    co_return co_await job;
}

QCoro::Task<std::vector<HemaWorksheetRow>> HematologyRepository::worksheetHistory(QString testType, int limit) const
{
    // The test type is bound as a parameter. Only the clamped limit number is written into the SQL
    // text.
    const QString sql = QStringLiteral("SELECT * FROM hema_worksheet\n WHERE test_type = ?") + kNewestFirst
        + limitClause(limit);
    DatabaseJob<std::vector<HemaWorksheetRow>> job =
        m_db.run([sql, testType](Connection &c) { return readRows(c.query(sql, {testType})); });
    co_return co_await job;
}

QCoro::Task<> HematologyRepository::deleteWorksheet(qint64 id) const
{
    DatabaseJob<void> job = m_db.run(
        [id](Connection &c) { executeById(c, QStringLiteral("DELETE FROM hema_worksheet WHERE id = ?"), {id}); });
    co_await job;
}

QCoro::Task<> HematologyRepository::saveCheck(QString sampleId, QString parameter, std::optional<double> initialResult,
                                              std::optional<double> repeatResult, std::optional<double> finalResult,
                                              QString reason, QString approvedBy, bool reportable) const
{
    const qint64 now = JalaliUtils::nowMs();
    DatabaseJob<void> job = m_db.run([=](Connection &c) {
        // The bound values follow the column order of the SQL, not the method's parameter order:
        // reason sits between the initial and repeat results. reportable is stored as 1 or 0.
        c.execute(QStringLiteral("INSERT INTO hema_check(sample_id, parameter, initial_result, reason, repeat_result,\n"
                                 "                       final_result, approved_by, reportable, created_at)\n"
                                 "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {sampleId, parameter, optionalReal(initialResult), reason, optionalReal(repeatResult),
                   optionalReal(finalResult), approvedBy, reportable ? 1 : 0, now});
    });
    co_await job;
}

} // namespace qc
