#pragma once

#include "core/utils/json.h"

#include <QStringList>

// The option texts of a receipt or kitchen line from the back end: when
// "options" is a list, each text is taken unchanged and each map with a
// "name" gives that name as text; every other element is skipped.
namespace payload_options {

QStringList read(const Json& line);

} // namespace payload_options
