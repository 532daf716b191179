/*
 * Runs each record operation as one job through AppDatabase's run and awaits it; each job lambda
 * captures its arguments by value because it runs later on the connection. history gives the
 * tool's newest rows, save inserts and returns the new id, and update and remove check how many
 * rows the statement changed, raising RecordMissingError when it is zero so the record flows can
 * tell a row that is gone. The creation time is taken inside the job.
 */
#include "features/validation/records/validation_repository.h"

#include "core/utils/jalali_utils.h"

#include <QCoroFuture>

namespace qc {

namespace {

// None becomes an invalid QVariant, which the statement binds as NULL.
QVariant textOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

// The message includes the record's id.
RecordMissingError::RecordMissingError(qint64 id)
    : RowGoneError(QStringLiteral("این سابقه (شماره %1) دیگر وجود ندارد؛ در جای دیگری حذف شده است").arg(id))
{
}

ValidationRepository::ValidationRepository(AppDatabase &db) : m_db(db) {}

QCoro::Task<sqlite::Rows> ValidationRepository::history(QString tool) const
{
    DatabaseJob<sqlite::Rows> job = m_db.run([tool](sqlite::Connection &c) {
        // The tie-break on id puts the higher id first when two rows share the same created_at
        // millisecond.
        return c.query(QStringLiteral("SELECT * FROM validation_records\n"
                                      " WHERE tool = ?\n"
                                      " ORDER BY created_at DESC, id DESC\n"
                                      " LIMIT ?"),
                       {tool, historyLimit});
    });
    co_return co_await job;
}

QCoro::Task<qint64> ValidationRepository::save(QString tool, std::optional<QString> title, QString payload,
                                               QString summary, std::optional<QString> author) const
{
    DatabaseJob<qint64> job = m_db.run([tool, title, payload, summary, author](sqlite::Connection &c) {
        c.execute(QStringLiteral("INSERT INTO validation_records(tool, title, payload, summary, created_by, created_at)\n"
                                 "VALUES(?, ?, ?, ?, ?, ?)"),
                  {tool, textOrNull(title), payload, summary, textOrNull(author), JalaliUtils::nowMs()});
        // Read on the same connection inside the same job, so it is this insert's id.
        return c.lastInsertRowId();
    });
    co_return co_await job;
}

QCoro::Task<> ValidationRepository::update(qint64 id, QString payload, QString summary,
                                           std::optional<QString> title) const
{
    DatabaseJob<void> job = m_db.run([id, payload, summary, title](sqlite::Connection &c) {
        const int changed = c.execute(QStringLiteral("UPDATE validation_records\n"
                                                     "   SET title = ?, payload = ?, summary = ?\n"
                                                     " WHERE id = ?"),
                                      {textOrNull(title), payload, summary, id});
        // Zero changed rows means no row had the id.
        if (changed == 0)
            throw RecordMissingError(id);
    });
    co_await job;
}

QCoro::Task<> ValidationRepository::remove(qint64 id) const
{
    DatabaseJob<void> job = m_db.run([id](sqlite::Connection &c) {
        if (c.execute(QStringLiteral("DELETE FROM validation_records\n WHERE id = ?"), {id}) == 0)
            throw RecordMissingError(id);
    });
    co_await job;
}

} // namespace qc
