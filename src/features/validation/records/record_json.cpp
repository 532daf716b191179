#include "features/validation/records/record_json.h"

#include <cmath>
#include <stdexcept>

namespace qc {

namespace {

void refuseNonFinite(const OrderedJson &value)
{
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        throw std::invalid_argument("a record cannot store a number that is not finite");
    if (value.is_structured())
        for (const OrderedJson &item : value)
            refuseNonFinite(item);
}

// The object in the text, or none.
std::optional<OrderedJson> readObject(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    const QByteArray bytes = stored.toString().toUtf8();
    if (bytes.trimmed().isEmpty())
        return std::nullopt;
    OrderedJson parsed = OrderedJson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

} // namespace

QString recordJsonText(const OrderedJson &value)
{
    refuseNonFinite(value);
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
}

QString recordSummaryText(const QString &headline, std::optional<bool> accepted)
{
    OrderedJson summary = OrderedJson::object();
    summary["headline"] = headline.toStdString();
    summary["accepted"] = accepted ? OrderedJson(*accepted) : OrderedJson(nullptr);
    return recordJsonText(summary);
}

RecordSummary readRecordSummary(const QVariant &summary)
{
    RecordSummary out;
    const std::optional<OrderedJson> object = readObject(summary);
    if (!object)
        return out;
    if (auto it = object->find("headline"); it != object->end() && it->is_string())
        out.headline = QString::fromStdString(it->get<std::string>());
    if (auto it = object->find("accepted"); it != object->end() && it->is_boolean())
        out.accepted = it->get<bool>();
    return out;
}

std::optional<OrderedJson> readRecordPayload(const QVariant &payload)
{
    return readObject(payload);
}

} // namespace qc
