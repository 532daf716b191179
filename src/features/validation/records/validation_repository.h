// Data access of the saved validation records (`validation_records`): the tool's newest rows,
// inserting, rewriting and deleting one. Each operation is one statement in one job; none
// opens a transaction.
#pragma once

#include "core/database/app_database.h"
#include "core/database/row_gone.h"
#include "core/database/sqlite.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qc {

// Raised by an update or a delete whose row is gone (deleted meanwhile, perhaps by another
// copy of the program), so that the change is not reported as saved; it names the record.
class RecordMissingError : public RowGoneError {
public:
    explicit RecordMissingError(qint64 id);
};

class ValidationRepository {
public:
    explicit ValidationRepository(AppDatabase &db);

    AppDatabase &database() const { return m_db; }

    // At most historyLimit rows of the tool, newest first (ties: the later row first).
    QCoro::Task<sqlite::Rows> history(QString tool) const;
    // Inserts a row created now by author; none stores NULL. Returns its id.
    QCoro::Task<qint64> save(QString tool, std::optional<QString> title, QString payload, QString summary,
                             std::optional<QString> author) const;
    // Rewrites the title, payload and summary; the author and the creation time stay.
    // Raises RecordMissingError when no row has the id.
    QCoro::Task<> update(qint64 id, QString payload, QString summary, std::optional<QString> title) const;
    // Raises RecordMissingError when no row has the id.
    QCoro::Task<> remove(qint64 id) const;

    static constexpr int historyLimit = 50;

private:
    AppDatabase &m_db;
};

} // namespace qc
