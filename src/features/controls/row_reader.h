// Strict reading of one database row into a record: a required column that is missing or
// NULL, or a column that holds a value of another storage class, is an error of the stored
// file and raises RecordTypeError.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace qc {

class RecordTypeError : public std::runtime_error {
public:
    RecordTypeError(const QString &table, const QString &column, const QString &problem);
    const QString &table() const { return m_table; }
    const QString &column() const { return m_column; }

private:
    QString m_table;
    QString m_column;
};

// Reads the columns of one row of one table; every failure names the table and column.
class RowReader {
public:
    // Column names are passed as QStringLiteral: a lookup then allocates nothing.
    RowReader(const QVariantMap &row, const char *table) : m_row(row), m_table(table) {}

    qint64 requiredInt(const QString &column) const;
    std::optional<qint64> optionalInt(const QString &column) const;
    QString requiredText(const QString &column) const;
    std::optional<QString> optionalText(const QString &column) const;
    // INTEGER and REAL are both numbers; an integer is converted to double.
    double requiredNumber(const QString &column) const;
    std::optional<double> optionalNumber(const QString &column) const;
    // True exactly when the value (0 when missing or NULL) equals 1. Never fails.
    bool flag(const QString &column) const;

private:
    // The value, or an invalid QVariant when the column is missing or NULL.
    QVariant value(const QString &column) const;
    [[noreturn]] void fail(const QString &column, const QString &problem) const;

    const QVariantMap &m_row;
    const char *m_table;
};

} // namespace qc
