#include "features/validation/records/record_json.h"

#include "core/utils/json_text.h"

namespace qc {

namespace {

// The object in the text, or none.
std::optional<OrderedJson> readObject(const QVariant &stored)
{
    // Reads stored text as one JSON object. NULL, invalid, blank or unparsable text, and valid
    // JSON that is not an object, such as an array or a number, all give no value.
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    const QByteArray bytes = stored.toString().toUtf8();
    if (bytes.trimmed().isEmpty())
        return std::nullopt;
    // With exceptions off, bad text gives a discarded value instead of throwing; the nullptr means
    // no parser callback.
    OrderedJson parsed = OrderedJson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

} // namespace

QString recordJsonText(const OrderedJson &value)
{
    return JsonText::write(value);
}

QString recordSummaryText(const QString &headline, std::optional<bool> accepted)
{
    OrderedJson summary = OrderedJson::object();
    summary["headline"] = headline.toStdString();
    // A missing verdict is still written, as JSON null, so the "accepted" key is always present.
    summary["accepted"] = accepted ? OrderedJson(*accepted) : OrderedJson(nullptr);
    return recordJsonText(summary);
}

RecordSummary readRecordSummary(const QVariant &summary)
{
    RecordSummary out;
    const std::optional<OrderedJson> object = readObject(summary);
    if (!object)
        return out;
    // Each field is taken only when its JSON type matches. For example, "accepted":"yes" leaves no
    // verdict, and a numeric headline leaves it empty.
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
