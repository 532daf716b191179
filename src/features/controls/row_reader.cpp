/*
 * Every typed read first classifies the value with kind(), from the statement's column type at a
 * position found once, or from the map's QVariant type. It then converts the value with integer,
 * real or text. A NULL where a value is required, or a value of the wrong class, goes through
 * fail, which throws RecordTypeError naming the table and column. The name-based overloads wrap
 * the same map in a one-column reader. TextCache holds up to four recent texts and replaces them
 * in turn.
 */
#include "features/controls/row_reader.h"

#include "core/database/sqlite.h"

#include <sqlite3.h>

namespace qc {

// The message reads "table.column: problem", and the table and column are also kept for callers.
RecordTypeError::RecordTypeError(const QString &table, const QString &column, const QString &problem)
    : std::runtime_error(QStringLiteral("%1.%2: %3").arg(table, column, problem).toStdString()),
      m_table(table), m_column(column)
{
}

QString TextCache::get(QByteArrayView utf8)
{
    // A linear scan over at most four items that compares the raw UTF-8 bytes, so a hit skips
    // decoding.
    for (const Item &item : m_items)
        if (item.utf8 == utf8)
            return item.text;
    // Once full, m_next cycles through 0, 1, 2, 3: the fifth distinct text replaces item 0, the
    // sixth item 1.
    constexpr size_t kSize = 4;
    Item item{utf8.toByteArray(), QString::fromUtf8(utf8)};
    // The text is copied before item is moved into the vector.
    const QString text = item.text;
    if (m_items.size() < kSize) {
        m_items.push_back(std::move(item));
    } else {
        m_items[m_next] = std::move(item);
        m_next = (m_next + 1) % kSize;
    }
    return text;
}

// Only a pointer to row is kept, so the map must outlive the reader.
RowReader::RowReader(const QVariantMap &row, const char *table, Columns columns)
    : m_row(&row), m_table(table), m_columns(columns)
{
}

// The column name array is held as a span, not copied, so it must outlive the reader.
RowReader::RowReader(const sqlite::Statement &statement, const char *table, Columns columns)
    : m_statement(&statement), m_table(table), m_columns(columns)
{
    m_positions.reserve(columns.size());
    for (const char *name : columns)
        m_positions.push_back(statement.columnIndex(name));
}

RowReader::Kind RowReader::kind(int column) const
{
    if (m_statement) {
        // A column the statement lacks reads as NULL: optional reads give nullopt and required
        // reads fail.
        const int at = m_positions[size_t(column)];
        if (at < 0)
            return Kind::null;
        // Any other storage class becomes Kind::other, which every typed read except flag rejects;
        // flag reads it as false.
        switch (m_statement->columnType(at)) {
        case SQLITE_NULL:
            return Kind::null;
        case SQLITE_INTEGER:
            return Kind::integer;
        case SQLITE_FLOAT:
            return Kind::real;
        case SQLITE_TEXT:
            return Kind::text;
        default:
            return Kind::other;
        }
    }
    // A missing key, an invalid QVariant and a null QVariant all count as NULL.
    const auto it = m_row->constFind(QLatin1String(m_columns[size_t(column)]));
    if (it == m_row->constEnd() || !it->isValid() || it->isNull())
        return Kind::null;
    // Only Int and LongLong count as integers, so other types, such as a number held in a string,
    // become Kind::other.
    switch (it->typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return Kind::integer;
    case QMetaType::Double:
        return Kind::real;
    case QMetaType::QString:
        return Kind::text;
    default:
        return Kind::other;
    }
}

// Like real and text, this is called only after kind() has confirmed the class, so the conversion
// does not silently coerce.
qint64 RowReader::integer(int column) const
{
    if (m_statement)
        return m_statement->columnInt(m_positions[size_t(column)]);
    return m_row->value(QLatin1String(m_columns[size_t(column)])).toLongLong();
}

double RowReader::real(int column) const
{
    if (m_statement)
        return m_statement->columnDouble(m_positions[size_t(column)]);
    return m_row->value(QLatin1String(m_columns[size_t(column)])).toDouble();
}

QString RowReader::text(int column) const
{
    if (m_statement)
        return m_statement->columnText(m_positions[size_t(column)]);
    return m_row->value(QLatin1String(m_columns[size_t(column)])).toString();
}

void RowReader::fail(int column, const QString &problem) const
{
    throw RecordTypeError(QLatin1String(m_table), QLatin1String(m_columns[size_t(column)]), problem);
}

// fail never returns, so *v is reached only when a value is present.
qint64 RowReader::requiredInt(int column) const
{
    const std::optional<qint64> v = optionalInt(column);
    if (!v)
        fail(column, QStringLiteral("ستون الزامی خالی است"));
    return *v;
}

std::optional<qint64> RowReader::optionalInt(int column) const
{
    const Kind k = kind(column);
    if (k == Kind::null)
        return std::nullopt;
    if (k != Kind::integer)
        fail(column, QStringLiteral("مقدار ستون عدد صحیح نیست"));
    return integer(column);
}

QString RowReader::requiredText(int column) const
{
    std::optional<QString> v = optionalText(column);
    if (!v)
        fail(column, QStringLiteral("ستون الزامی خالی است"));
    return std::move(*v);
}

std::optional<QString> RowReader::optionalText(int column, TextCache *shared) const
{
    const Kind k = kind(column);
    if (k == Kind::null)
        return std::nullopt;
    if (k != Kind::text)
        fail(column, QStringLiteral("مقدار ستون متن نیست"));
    // The cache serves only statement rows; map rows convert their text on every call.
    if (shared && m_statement)
        return shared->get(m_statement->columnUtf8(m_positions[size_t(column)]));
    return text(column);
}

double RowReader::requiredNumber(int column) const
{
    const std::optional<double> v = optionalNumber(column);
    if (!v)
        fail(column, QStringLiteral("ستون الزامی خالی است"));
    return *v;
}

std::optional<double> RowReader::optionalNumber(int column) const
{
    const Kind k = kind(column);
    if (k == Kind::null)
        return std::nullopt;
    // An INTEGER is widened, so a stored 7 reads as 7.0.
    if (k == Kind::integer)
        return double(integer(column));
    if (k != Kind::real)
        fail(column, QStringLiteral("مقدار ستون عدد نیست"));
    return real(column);
}

// Only exactly 1 or 1.0 gives true; 2, 0, NULL, text and other values give false.
bool RowReader::flag(int column) const
{
    switch (kind(column)) {
    case Kind::integer:
        return integer(column) == 1;
    case Kind::real:
        return real(column) == 1.0;
    default:
        return false;
    }
}

// The value is discarded; only the possible throw matters.
void RowReader::checkInt(int column, bool required) const
{
    if (required)
        requiredInt(column);
    else
        optionalInt(column);
}

// Checks the class without reading the text.
void RowReader::checkText(int column) const
{
    const Kind k = kind(column);
    if (k != Kind::null && k != Kind::text)
        fail(column, QStringLiteral("مقدار ستون متن نیست"));
}

void RowReader::checkNumber(int column) const { optionalNumber(column); }

// The Latin-1 name lives until read returns, so the one-element name span stays valid for the
// temporary reader.
template <typename F>
auto RowReader::byName(const QString &column, F read) const
{
    const QByteArray name = column.toLatin1();
    const char *const names[] = {name.constData()};
    // The temporary reader indexes its single column as 0, so errors report the name passed in.
    const RowReader one(*m_row, m_table, names);
    return read(one);
}

qint64 RowReader::requiredInt(const QString &column) const
{
    return byName(column, [](const RowReader &r) { return r.requiredInt(0); });
}

std::optional<qint64> RowReader::optionalInt(const QString &column) const
{
    return byName(column, [](const RowReader &r) { return r.optionalInt(0); });
}

QString RowReader::requiredText(const QString &column) const
{
    return byName(column, [](const RowReader &r) { return r.requiredText(0); });
}

std::optional<QString> RowReader::optionalText(const QString &column) const
{
    return byName(column, [](const RowReader &r) { return r.optionalText(0); });
}

double RowReader::requiredNumber(const QString &column) const
{
    return byName(column, [](const RowReader &r) { return r.requiredNumber(0); });
}

std::optional<double> RowReader::optionalNumber(const QString &column) const
{
    return byName(column, [](const RowReader &r) { return r.optionalNumber(0); });
}

bool RowReader::flag(const QString &column) const
{
    return byName(column, [](const RowReader &r) { return r.flag(0); });
}

} // namespace qc
