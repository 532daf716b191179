/*
 * Turns a write by id that changed zero rows into RowGoneError, and recognizes that error behind
 * an exception_ptr so a caller can tell it from other failures.
 */
#include "core/database/row_gone.h"

#include "core/database/cascade_delete.h"

namespace qc {

RowGoneError::RowGoneError() : RowGoneError(text()) {}

RowGoneError::RowGoneError(const QString &text) : std::runtime_error(text.toStdString()) {}

QString RowGoneError::text()
{
    return QStringLiteral("این مورد دیگر وجود ندارد؛ در جای دیگری حذف شده است");
}

bool isRowGone(const std::exception_ptr &e)
{
    if (!e)
        return false;
    // Rethrowing is the only way to test the type held by an exception_ptr; any other type gives
    // false.
    try {
        std::rethrow_exception(e);
    } catch (const RowGoneError &) {
        return true;
    } catch (...) {
        return false;
    }
}

int requireChanged(int changed)
{
    if (changed == 0)
        throw RowGoneError();
    return changed;
}

int executeById(sqlite::Connection &c, const QString &sql, const QVariantList &params)
{
    return requireChanged(c.execute(sql, params));
}

void deleteByIdCascading(sqlite::Connection &c, const QString &table, qint64 id)
{
    requireChanged(sqlite::deleteCascading(c, table, QStringLiteral("id = ?"), {id}));
}

} // namespace qc
