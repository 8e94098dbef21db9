/*
 * Converts printer records between JSON and DiscoveredPrinter, makes changed copies and words the
 * printer's address for display. Reading accepts several key spellings and fills gaps from fields
 * read earlier, so the order of the steps in fromJson matters. Writing leaves out the live state,
 * meaning online and latency, and a record read back therefore starts as online with no latency.
 * Copies keep the id, and since equality compares ids alone, a changed copy still equals its
 * source.
 */
#include "pos/services/printer/models/discovered_printer.h"

#include "core/utils/json_read.h"
#include "core/utils/pos_date_utils.h"

#include <limits>

using namespace JsonRead;

namespace {

constexpr int defaultPort = 9100;
constexpr int widestNarrowRollColumns = 32;

// The member as an integer when it holds one; a real, a text or anything
// else is no integer here (and no failure either).
std::optional<qint64> integerAt(const Json& json, const char* key)
{
    const Json* value = find(json, key);
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    // The JSON library also counts unsigned numbers as integers. One above the signed maximum,
    // such as 9223372036854775808, would turn negative in the conversion below, so it counts as
    // absent.
    if (value->is_number_unsigned() && value->get<quint64>() > std::numeric_limits<qint64>::max()) {
        return std::nullopt;
    }
    return value->get<qint64>();
}

// The stored column count is reduced to one of two rolls: 32 or fewer gives mm58, while 33, 48, 64
// or no value gives mm80.
PrinterPaperWidth readPaperWidth(const Json& json)
{
    const std::optional<qint64> columns = readOptionalInt(json, "paper_width_cols");
    return columns && *columns <= widestNarrowRollColumns ? PrinterPaperWidth::mm58 : PrinterPaperWidth::mm80;
}

// Text that is no date reads as none; a value that is not text fails.
std::optional<QDateTime> readLastSeen(const Json& json)
{
    const std::optional<QString> text = readOptionalString(json, "last_seen");
    return text ? PosDateUtils::parseIsoAsLocal(*text) : std::nullopt;
}

QString defaultName(PrinterTransportType transport, const QString& address)
{
    if (transport == PrinterTransportType::usb) {
        return QStringLiteral("USB Printer");
    }
    return QStringLiteral("Network Printer (%1)").arg(address);
}

} // namespace

// Address, port and transport are read first because the fallback id and name are built from them.
DiscoveredPrinter DiscoveredPrinter::fromJson(const Json& json)
{
    DiscoveredPrinter printer;
    printer.ipAddress = readString(json, {"ip_address", "ipAddress"}, QStringLiteral("127.0.0.1"));
    printer.port = readInt(json, "port", defaultPort);
    printer.transport = PrinterTransportType::fromString(readOptionalString(json, "transport"));
    printer.serverId = integerAt(json, "server_id");
    // Some records carry the server's number under "id" alone. An integer 12 there gives server id
    // 12, while a text id such as "usb_1" leaves the server id empty.
    if (!printer.serverId) {
        printer.serverId = integerAt(json, "id");
    }
    printer.id =
        readOptionalTextForm(json, "id").value_or(QStringLiteral("%1:%2").arg(printer.ipAddress).arg(printer.port));
    printer.name =
        readOptionalString(json, {"name", "deviceName"}).value_or(defaultName(printer.transport, printer.ipAddress));
    printer.paperWidth = readPaperWidth(json);
    // Depends on the server id settled above: a printer the back end has numbered counts as saved
    // unless the record says otherwise.
    printer.isSaved = readBool(json, "is_saved", printer.serverId.has_value());
    printer.isShared = readBool(json, "is_shared");
    printer.isDefaultReceipt = readBool(json, "is_default_receipt");
    printer.isDefaultKitchen = readBool(json, "is_default_kitchen");
    printer.hostTerminalId = readOptionalInt(json, "host_terminal_id");
    printer.lastSeen = readLastSeen(json);
    printer.vendorId = readOptionalString(json, "vendor_id");
    printer.productId = readOptionalString(json, "product_id");
    printer.isOnline = true;
    return printer;
}

Json DiscoveredPrinter::toJson() const
{
    Json json;
    json["id"] = id;
    // Written beside "id" because that one is text, from which integerAt() takes no number when
    // the record is read back.
    json["server_id"] = serverId;
    json["name"] = name;
    json["transport"] = transport.wireValue();
    json["ip_address"] = ipAddress;
    json["port"] = port;
    json["paper_width_cols"] = paperWidth.columns();
    json["is_saved"] = isSaved;
    json["is_shared"] = isShared;
    json["host_terminal_id"] = hostTerminalId;
    json["is_default_receipt"] = isDefaultReceipt;
    json["is_default_kitchen"] = isDefaultKitchen;
    // Written as local time without a zone suffix, which fits the reader's parseIsoAsLocal().
    json["last_seen"] = lastSeen ? std::optional(lastSeen->toLocalTime().toString(Qt::ISODateWithMs)) : std::nullopt;
    json["vendor_id"] = vendorId;
    json["product_id"] = productId;
    return json;
}

// Plain fields use value_or, and fields that are optional themselves are replaced when the change
// holds a value. An optional holding false does count as a change, so flags can be switched off.
// Id, transport, address and port cannot be changed this way.
DiscoveredPrinter DiscoveredPrinter::copyWith(const DiscoveredPrinterChanges& changes) const
{
    DiscoveredPrinter copy = *this;
    copy.name = changes.name.value_or(name);
    copy.paperWidth = changes.paperWidth.value_or(paperWidth);
    copy.serverId = changes.serverId ? changes.serverId : serverId;
    copy.isOnline = changes.isOnline.value_or(isOnline);
    copy.latencyMs = changes.latencyMs ? changes.latencyMs : latencyMs;
    copy.isSaved = changes.isSaved.value_or(isSaved);
    copy.isShared = changes.isShared.value_or(isShared);
    copy.hostTerminalId = changes.hostTerminalId ? changes.hostTerminalId : hostTerminalId;
    copy.lastSeen = changes.lastSeen ? changes.lastSeen : lastSeen;
    return copy;
}

QString DiscoveredPrinter::endpointAddress() const
{
    // Every transport after network is reached through the print service.
    if (transport != PrinterTransportType::network) {
        // Both texts go into one arg() call, which fills the places in a single pass, so a "%2"
        // inside a printer name is not taken for a place.
        return QStringLiteral("USB (%1)%2").arg(name, isShared ? QStringLiteral(" (Shared)") : QString());
    }
    return QStringLiteral("%1:%2").arg(ipAddress).arg(port);
}
