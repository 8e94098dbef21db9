#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// The file a development back end keeps its books in between runs.
namespace books_file {

// The books in `path`, or none when there is no file there yet. Throws
// std::runtime_error naming the file when it is there but cannot be read as
// JSON: a back end must not start afresh over books it could not read.
std::optional<Json> read(const QString& path);
// Writes `books` to a temporary file beside `path` and renames it over
// `path`, so a crash leaves the old books or the new, never half of them.
// Throws std::runtime_error naming the file when it cannot.
void write(const QString& path, const Json& books);

} // namespace books_file
