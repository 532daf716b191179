// The JSON forms of a saved validation record: the tool's payload object and the summary
// {"headline":…,"accepted":true|false|null}, written compact, in insertion order and with
// non-ASCII characters as they are; and the lenient reading of both for the records list.
#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QVariant>

#include <optional>

namespace qc {

using OrderedJson = nlohmann::ordered_json;

// Compact text of the value, by the program's one JSON writer. Raises JsonEncodeError (a
// std::invalid_argument) for a number that is not finite (the encoder would write it as null).
QString recordJsonText(const OrderedJson &value);

// The summary text of a report's headline and verdict (none writes null).
QString recordSummaryText(const QString &headline, std::optional<bool> accepted);

// What the records list shows of a summary.
struct RecordSummary {
    QString headline;               // empty when absent or not a string
    std::optional<bool> accepted;   // only a JSON boolean counts
};

// NULL, empty, invalid JSON or anything but an object reads as {}.
RecordSummary readRecordSummary(const QVariant &summary);

// The payload object of a stored row; none for NULL, empty, invalid JSON or a non-object.
std::optional<OrderedJson> readRecordPayload(const QVariant &payload);

} // namespace qc
