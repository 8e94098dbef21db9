/*
 * Gives a printer the integer that stored roles refer to; the chain ends in the hash, so every
 * printer gets a number.
 */
#include "pos/services/printer/models/printer_number.h"

#include "core/utils/json_read.h"
#include "pos/services/printer/models/discovered_printer.h"

namespace PrinterNumber {

qint64 stableHash(const QString& text)
{
    constexpr quint32 offsetBasis = 2166136261U;
    constexpr quint32 prime = 16777619U;
    quint32 hash = offsetBasis;
    for (const char byte : text.toUtf8()) {
        // Without the unsigned cast, a byte above 0x7F could sign-extend and flip the upper hash
        // bits.
        hash ^= static_cast<quint8>(byte);
        hash *= prime;
    }
    return static_cast<qint64>(hash & 0x7FFFFFFFU);
}

qint64 of(const DiscoveredPrinter& printer)
{
    if (printer.serverId) {
        return *printer.serverId;
    }
    if (const std::optional<qint64> number = JsonRead::parseDecimalInteger(printer.id)) {
        return *number;
    }
    return stableHash(printer.id);
}

} // namespace PrinterNumber
