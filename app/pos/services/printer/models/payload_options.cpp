#include "pos/services/printer/models/payload_options.h"

#include "core/utils/json_read.h"

namespace payload_options {

QStringList read(const Json& line)
{
    QStringList texts;
    const Json* options = JsonRead::find(line, "options");
    if (options == nullptr || !options->is_array()) {
        return texts;
    }
    for (const Json& option : *options) {
        if (option.is_string()) {
            texts.append(JsonRead::toText(option));
        } else if (option.is_object()) {
            if (const Json* name = JsonRead::find(option, "name")) {
                texts.append(JsonRead::textForm(*name));
            }
        }
    }
    return texts;
}

} // namespace payload_options
