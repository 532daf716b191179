// Strict reading of one database row into a record: a required column that is missing or
// NULL, or a column that holds a value of another storage class, is an error of the stored
// file and raises RecordTypeError. The row is a map (column name -> value) or the current row
// of a statement; a statement's columns are found by name once, when its reader is made, and
// every row is then read by position.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace qc {

namespace sqlite {
class Statement;
}

class RecordTypeError : public std::runtime_error {
public:
    RecordTypeError(const QString &table, const QString &column, const QString &problem);
    const QString &table() const { return m_table; }
    const QString &column() const { return m_column; }

private:
    QString m_table;
    QString m_column;
};

// A few texts seen last in one column: rows that repeat a text (a verdict, a recorder's name)
// then share one string instead of holding a copy each.
class TextCache {
public:
    QString get(QByteArrayView utf8);

private:
    struct Item {
        QByteArray utf8;
        QString text;
    };
    std::vector<Item> m_items;
    size_t m_next = 0;
};

class RowReader {
public:
    using Columns = std::span<const char *const>;

    // Reads a map; `columns` names the record's columns, which the reads below index.
    RowReader(const QVariantMap &row, const char *table, Columns columns);
    // Reads a map by column name (the reads below that take a name).
    RowReader(const QVariantMap &row, const char *table) : RowReader(row, table, Columns()) {}
    // Reads whatever row the statement stands on; the columns are looked up here, once.
    RowReader(const sqlite::Statement &statement, const char *table, Columns columns);

    qint64 requiredInt(int column) const;
    std::optional<qint64> optionalInt(int column) const;
    QString requiredText(int column) const;
    std::optional<QString> optionalText(int column, TextCache *shared = nullptr) const;
    // INTEGER and REAL are both numbers; an integer is converted to double.
    double requiredNumber(int column) const;
    std::optional<double> optionalNumber(int column) const;
    // True exactly when the value (0 when missing or NULL) equals 1. Never fails.
    bool flag(int column) const;
    // Checks the column's storage class (for columns the record does not keep).
    void checkInt(int column, bool required) const;
    void checkText(int column) const;
    void checkNumber(int column) const;

    // By name, for a map row.
    qint64 requiredInt(const QString &column) const;
    std::optional<qint64> optionalInt(const QString &column) const;
    QString requiredText(const QString &column) const;
    std::optional<QString> optionalText(const QString &column) const;
    double requiredNumber(const QString &column) const;
    std::optional<double> optionalNumber(const QString &column) const;
    bool flag(const QString &column) const;

private:
    enum class Kind { null, integer, real, text, other };
    Kind kind(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    [[noreturn]] void fail(int column, const QString &problem) const;
    template <typename F>
    auto byName(const QString &column, F read) const;

    const QVariantMap *m_row = nullptr;
    const sqlite::Statement *m_statement = nullptr;
    std::vector<int> m_positions; // statement column of each record column, -1 when absent
    const char *m_table;
    Columns m_columns;
};

} // namespace qc
