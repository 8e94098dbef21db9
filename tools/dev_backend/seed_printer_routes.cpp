// The printer topology routes of SeedRoutes: the branch's printers, its
// preparation stations and each terminal's printer roles.
#include "dev_backend/seed_routes.h"

#include "dev_backend/replies.h"

#include <QUrlQuery>

#include <algorithm>

namespace dev_backend {

namespace {

// A malformed body, or one that is not an object, reads as empty: an update then changes nothing,
// and the other handlers fall back to their defaults.
Json requestObject(const RecordedRequest& request)
{
    Json body = Json::parse(request.body.cbegin(), request.body.cend(), nullptr, false);
    return body.is_object() ? body : Json::object();
}

// Nothing when the capture is missing or not a number; no printer or station then matches, and the
// caller answers 404.
std::optional<qint64> idOf(const QStringList& captures)
{
    bool isNumber = false;
    const qint64 id = captures.value(0).toLongLong(&isNumber);
    return isNumber ? std::optional(id) : std::nullopt;
}

// Terminal 2 of the seed prints everything on the kitchen printer and never
// kicks the drawer; every other terminal has the seed's own roles.
Json seedTerminalConfig(const Json& topology, qint64 terminalId)
{
    if (terminalId == 2) {
        return Json{{"cashier_printer_id", 11},
                    {"open_cash_drawer_on_cash", false},
                    {"kitchen_routing_mode", "single"},
                    {"base_kitchen_printer_id", 12},
                    {"station_printers", Json::object()}};
    }
    return topology.at("terminal_config");
}

// The printer fields the register sends, as the back end stores them.
void applyPrinterBody(Json& printer, const Json& body)
{
    // Only these keys are copied, so a body cannot change a printer's "id" or "server_id". Values
    // are stored as they come, null included.
    for (const char* key : {"name", "transport", "ip_address", "port", "paper_width_cols", "is_shared",
                            "is_default_receipt", "is_default_kitchen", "host_terminal_id"}) {
        if (body.contains(key)) {
            printer[key] = body.at(key);
        }
    }
}

} // namespace

// Every printer on the seed's port moves, and those on other ports stay. A printer without a port
// is compared as port 0.
void SeedRoutes::moveSeedPrinter(quint16 seedPort, quint16 port)
{
    for (Json& printer : _seed.at("printer_topology").at("available_printers")) {
        if (printer.value("port", Json(0)) == seedPort) {
            printer["port"] = port;
        }
    }
}

ScriptedReply SeedRoutes::_printerTopology(const RecordedRequest& request, const QStringList&)
{
    // A missing or unreadable terminal_id becomes 0.
    const qint64 terminalId = QUrlQuery(request.query).queryItemValue(QStringLiteral("terminal_id")).toLongLong();
    // A copy, so that putting in one terminal's roles below does not change the seed for the
    // others.
    Json topology = _seed.at("printer_topology");
    const auto stored = _terminalPrinterConfigs.find(terminalId);
    // A saved configuration replaces the seed's as a whole; fields it lacks are not filled in from
    // the seed.
    topology["terminal_config"] =
        stored != _terminalPrinterConfigs.end() ? stored->second : seedTerminalConfig(topology, terminalId);
    return replies::success(std::move(topology));
}

ScriptedReply SeedRoutes::_registerPrinter(const RecordedRequest& request, const QStringList&)
{
    Json& printers = _seed.at("printer_topology").at("available_printers");
    // One above the highest id in use: 11 and 12 give 13, and an empty list gives 1.
    qint64 nextId = 1;
    for (const Json& printer : printers) {
        nextId = std::max(nextId, printer.at("id").get<qint64>() + 1);
    }
    Json printer = {{"id", nextId}, {"server_id", nextId}};
    applyPrinterBody(printer, requestObject(request));
    printers.push_back(printer);
    return replies::success(printer, 201);
}

ScriptedReply SeedRoutes::_updatePrinter(const RecordedRequest& request, const QStringList& captures)
{
    const std::optional<qint64> id = idOf(captures);
    for (Json& printer : _seed.at("printer_topology").at("available_printers")) {
        if (id && printer.at("id") == *id) {
            applyPrinterBody(printer, requestObject(request));
            return replies::success(printer);
        }
    }
    return replies::failure(404, "PRINTER_NOT_FOUND", "Printer not found.");
}

ScriptedReply SeedRoutes::_saveTerminalPrinterConfig(const RecordedRequest& request, const QStringList&)
{
    Json config = requestObject(request);
    const qint64 terminalId = config.value("terminal_id", Json(1)).is_number_integer()
        ? config.value("terminal_id", Json(1)).get<qint64>()
        : 1;
    // The terminal is the key of the map, so it is taken out of the value; what is stored then
    // goes out as "terminal_config" as it stands. Saving again replaces the earlier configuration
    // whole.
    config.erase("terminal_id");
    _terminalPrinterConfigs[terminalId] = config;
    return replies::success(Json{{"config", config}});
}

ScriptedReply SeedRoutes::_routeStation(const RecordedRequest& request, const QStringList& captures)
{
    const std::optional<qint64> id = idOf(captures);
    const Json body = requestObject(request);
    // Leaving the list out is the same as sending an empty one: the station ends up with no
    // categories.
    const Json categoryIds = body.value("category_ids", Json::array());
    // Checked before the station is looked up, so a bad list gets 422 even for an unknown station.
    if (!categoryIds.is_array()) {
        return replies::failure(422, "VALIDATION_ERROR", "category_ids must be a list.");
    }
    for (Json& station : _seed.at("printer_topology").at("prep_stations")) {
        if (!id || station.at("id") != *id) {
            continue;
        }
        // Names follow the catalog's order, not the request's. An id the catalog lacks adds no
        // name but stays in category_ids, so the two lists can differ in length.
        Json names = Json::array();
        for (const Json& category : _seed.at("catalog").at("categories")) {
            if (std::find(categoryIds.begin(), categoryIds.end(), category.at("id")) != categoryIds.end()) {
                names.push_back(category.at("name"));
            }
        }
        station["category_ids"] = categoryIds;
        station["category_names"] = names;
        return replies::success(station);
    }
    return replies::failure(404, "STATION_NOT_FOUND", "Prep station not found.");
}

} // namespace dev_backend
