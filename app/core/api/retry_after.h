#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Reading the "Retry-After" header of a busy back end.
namespace RetryAfter {

// The moment `value` names: a number of seconds after `now`, or an HTTP date
// ("Sun, 09 Mar 2025 10:05:00 GMT"). None for any other text and for a moment
// that is not after `now`.
std::optional<QDateTime> until(const QString& value, const QDateTime& now);

} // namespace RetryAfter
