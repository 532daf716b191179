// Deleting rows whose foreign-key actions reach large tables. For every parent row it deletes,
// SQLite looks for the rows that refer to it; a child key without an index costs a scan of the
// whole child table per parent row (even when nothing refers to it), so deleting a lot of many
// results scans all violations once per result. The stored schema keeps its indexes; here the
// missing ones are made for the one statement and dropped again in the same transaction.
#pragma once

#include "core/database/sqlite.h"

#include <QString>
#include <QVariantList>

namespace qc::sqlite {

// DELETE FROM <table> WHERE <where>, with every foreign-key action that follows from it (the
// ON DELETE actions of the schema, to any depth), all or nothing: on a failure nothing of it
// stays. With no transaction open it is a transaction of its own, begun with the write lock
// (so it waits for another program's short write) and rolled back whole on any failure; inside
// the caller's transaction it undoes only its own part and leaves the transaction open for the
// caller to end. `where` may use positional parameters only. Returns the number of rows
// deleted from `table`.
int deleteCascading(Connection &c, const QString &table, const QString &where, const QVariantList &params);

} // namespace qc::sqlite
