/*
 * Turns the "options" list of a line into display texts, either as bare names or with counts. Both
 * public readers share one loop and differ just in the mode they pass.
 */
#include "pos/services/printer/models/payload_options.h"

#include "core/utils/json_read.h"

namespace payload_options {

namespace {

// With `left`, "qty" is not even read, so its content cannot affect a receipt.
enum class Counts { left, written };

QStringList readOptions(const Json& line, Counts counts)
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
                // Uses the text form, so a name that is not a text still gives an option.
                const QString text = JsonRead::textForm(*name);
                texts.append(counts == Counts::written ? counted(text, JsonRead::readWholeNumber(option, "qty", 1))
                                                       : text);
            }
        }
    }
    return texts;
}

} // namespace

QStringList read(const Json& line)
{
    return readOptions(line, Counts::left);
}

QString counted(const QString& name, qint64 count)
{
    // A count of 1, 0 or less gives the bare name. The name is filled in last, so a percent sign
    // in it is not taken for a place.
    return count > 1 ? QStringLiteral("%1x %2").arg(count).arg(name) : name;
}

QStringList readCounted(const Json& line)
{
    return readOptions(line, Counts::written);
}

} // namespace payload_options
