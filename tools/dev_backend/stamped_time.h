#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// The times the back end records and sends: ISO text in this machine's local
// time with its offset ("2025-03-09T10:05:00+05:00"). The register runs beside
// it, so its local time is the terminal's.
namespace dev_backend::stamped_time {

QString now();

// The time a request body gives as `value`: ISO text, read as the terminal's
// local time when it names no zone. Nothing when `value` is not such text.
std::optional<QString> sent(const Json& value);

// The time a request body gives as `value`, else now: a body without a time,
// or with one of another shape, is stamped on arrival.
QString sentOrNow(const Json& value);

// The calendar day of a recorded time ("2025-03-09"), as a shift's business date.
QString dayOf(const QString& time);

} // namespace dev_backend::stamped_time
