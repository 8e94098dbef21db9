#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Route patterns such as "/orders/*/void" or "/orders/{id}/void": a segment that is
// "*" or "{name}" matches any one non-empty segment; every other segment matches itself.
namespace route_pattern {

// The segments the wildcards matched, in order, or nothing when the path does not match.
std::optional<QStringList> match(const QString& pattern, const QString& path);

} // namespace route_pattern
