// A write by id whose row is gone: deleted meanwhile, perhaps by another copy of the program
// or another window. Such a write changed nothing and is a failure, never a success, so that
// no screen says "stored" for something stored nowhere.
#pragma once

#include "core/database/sqlite.h"

#include <QString>
#include <QVariantList>

#include <exception>
#include <stdexcept>

namespace qc {

// Raised by a write by id that changed no row. Its text is the plain sentence the failure
// notice shows after what was not done.
class RowGoneError : public std::runtime_error {
public:
    RowGoneError();
    // For a kind of item that names itself in its own words.
    explicit RowGoneError(const QString &text);
    // "This item no longer exists; it was deleted elsewhere."
    static QString text();
};

// Whether the failure is a write that found its row gone: the screen that made it reads
// itself again, so that the gone row disappears from it.
bool isRowGone(const std::exception_ptr &e);

// Raises RowGoneError when the write changed no row; returns the count otherwise. SQLite counts
// the rows an UPDATE matched, also those it set to the values they held already.
int requireChanged(int changed);

// One UPDATE or DELETE of the row chosen by its id (the statement's last parameter, say):
// raises RowGoneError when no row was there.
int executeById(sqlite::Connection &c, const QString &sql, const QVariantList &params);

// Deletes the row of `table` with this id, with every foreign-key action that follows from
// it (see deleteCascading); raises RowGoneError, with nothing deleted, when no row has the id.
void deleteByIdCascading(sqlite::Connection &c, const QString &table, qint64 id);

} // namespace qc
