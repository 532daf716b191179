#include "features/controls/row_reader.h"

namespace qc {

namespace {

bool isInteger(const QVariant &v) { return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int; }
bool isReal(const QVariant &v) { return v.typeId() == QMetaType::Double; }
bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString; }

} // namespace

RecordTypeError::RecordTypeError(const QString &table, const QString &column, const QString &problem)
    : std::runtime_error(QStringLiteral("%1.%2: %3").arg(table, column, problem).toStdString()),
      m_table(table), m_column(column)
{
}

QVariant RowReader::value(const QString &column) const
{
    const auto it = m_row.constFind(column);
    if (it == m_row.constEnd() || !it->isValid() || it->isNull())
        return {};
    return *it;
}

void RowReader::fail(const QString &column, const QString &problem) const
{
    throw RecordTypeError(QLatin1String(m_table), column, problem);
}

qint64 RowReader::requiredInt(const QString &column) const
{
    const std::optional<qint64> v = optionalInt(column);
    if (!v)
        fail(column, QStringLiteral("ستون الزامی خالی است"));
    return *v;
}

std::optional<qint64> RowReader::optionalInt(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return std::nullopt;
    if (!isInteger(v))
        fail(column, QStringLiteral("مقدار ستون عدد صحیح نیست"));
    return v.toLongLong();
}

QString RowReader::requiredText(const QString &column) const
{
    std::optional<QString> v = optionalText(column);
    if (!v)
        fail(column, QStringLiteral("ستون الزامی خالی است"));
    return std::move(*v);
}

std::optional<QString> RowReader::optionalText(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return std::nullopt;
    if (!isText(v))
        fail(column, QStringLiteral("مقدار ستون متن نیست"));
    return v.toString();
}

double RowReader::requiredNumber(const QString &column) const
{
    const std::optional<double> v = optionalNumber(column);
    if (!v)
        fail(column, QStringLiteral("ستون الزامی خالی است"));
    return *v;
}

std::optional<double> RowReader::optionalNumber(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return std::nullopt;
    if (isInteger(v))
        return double(v.toLongLong());
    if (!isReal(v))
        fail(column, QStringLiteral("مقدار ستون عدد نیست"));
    return v.toDouble();
}

bool RowReader::flag(const QString &column) const
{
    const QVariant v = value(column);
    if (isInteger(v))
        return v.toLongLong() == 1;
    if (isReal(v))
        return v.toDouble() == 1.0;
    return false;
}

} // namespace qc
