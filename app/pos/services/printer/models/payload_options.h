#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QStringList>

// The option texts of a receipt or kitchen line.
namespace payload_options {

// From the back end: when "options" is a list, each text is taken unchanged
// and each map with a "name" gives that name as text; every other element is
// skipped.
QStringList read(const Json& line);

// The names of a line's selected options, in order.
template <typename Option> QStringList names(const QList<Option>& options)
{
    QStringList texts;
    texts.reserve(options.size());
    for (const Option& option : options) {
        texts.append(option.name);
    }
    return texts;
}

} // namespace payload_options
