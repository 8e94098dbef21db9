/*
 * Exchanges printer data with the back end and keeps in the preferences what the register needs
 * offline. A topology fetch stores its reply and falls back to the stored one on failure. Saving
 * roles goes in a fixed order: the local copy, the cached topology, the post, then the unsynced
 * mark; a later resend posts that local copy again. Registering, updating and routing are plain
 * requests that touch no cache. Calls share state only through the preferences, under keys that
 * carry the location.
 */
#include "pos/services/printer/printer_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_endpoints.h"
#include "core/api/api_exception.h"
#include "core/storage/preferences_store.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"

#include <QDebug>

#include <exception>
#include <stdexcept>
#include <utility>

const QString PrinterRepository::topologyCacheKey = QStringLiteral("kestro_cached_printer_topology");
const QString PrinterRepository::terminalConfigCacheKey = QStringLiteral("kestro_cached_terminal_printer_config");
const QString PrinterRepository::terminalConfigUnsyncedKey =
    QStringLiteral("kestro_cached_terminal_printer_config_unsynced");

// "<key>_<location id>" for a real location; the bare key below 1.
static QString keyForLocation(const QString& key, qint64 locationId)
{
    // Location 7 turns the topology key into "kestro_cached_printer_topology_7"; 0 and negative
    // ids share the bare key.
    return locationId >= 1 ? QStringLiteral("%1_%2").arg(key).arg(locationId) : key;
}

// The object under "data" when there is one, else the body, which must be an object.
static Json unwrapped(const Json& body)
{
    if (body.is_object()) {
        const auto data = body.find("data");
        // A "data" that is null or a list does not count: {"data": null, "id": 4} comes back
        // whole.
        if (data != body.end() && data->is_object()) {
            return *data;
        }
        return body;
    }
    throw std::runtime_error("the printer reply is not a JSON object");
}

// Registering and updating both send this body, so a field added here reaches both requests.
static Json printerBody(const DiscoveredPrinter& printer)
{
    Json body = {
        {"name", printer.name},
        {"transport", printer.transport.wireValue()},
        {"ip_address", printer.ipAddress},
        {"port", printer.port},
        {"paper_width_cols", printer.paperWidth.columns()},
        {"is_shared", printer.isShared},
        {"is_default_receipt", printer.isDefaultReceipt},
        {"is_default_kitchen", printer.isDefaultKitchen},
    };
    // An absent, zero or negative host id leaves the key out instead of sending null or 0.
    if (printer.hostTerminalId && *printer.hostTerminalId > 0) {
        body["host_terminal_id"] = *printer.hostTerminalId;
    }
    return body;
}

static void warn(const QString& text)
{
    qWarning().noquote() << QStringLiteral("⚠️ [PrinterRepository]: ") + text;
}

PrinterRepository::PrinterRepository(ApiClient& api, PreferencesStore& preferences)
    : _api(api)
    , _preferences(preferences)
{
}

QCoro::Task<PrinterTopologyResponse> PrinterRepository::getTopology(qint64 locationId, std::optional<qint64> terminalId)
{
    TopologyFetch fetch = co_await fetchTopology(locationId, terminalId);
    co_return std::move(fetch.response);
}

QCoro::Task<TopologyFetch> PrinterRepository::fetchTopology(qint64 locationId, std::optional<qint64> terminalId)
{
    // Starts as an object so that a call with neither id passes {} and not a JSON null. Ids below
    // 1 are left out.
    Json query = Json::object();
    if (terminalId && *terminalId > 0) {
        query["terminal_id"] = *terminalId;
    }
    if (locationId > 0) {
        query["location_id"] = locationId;
    }
    // Held past the handler so that, when the cache gives nothing, the caller sees why the fetch
    // failed and not what was wrong with the cache.
    std::exception_ptr failure;
    try {
        const Json topology =
            unwrapped(co_await whileAlive(this, _api.get(QStringLiteral("/printers/topology"), std::move(query))));
        // Read before the cache is written, so a reply that cannot be read as a topology never
        // replaces the last one stored. A throw here or from the write below takes the same
        // fallback as a failed request.
        PrinterTopologyResponse response = PrinterTopologyResponse::fromJson(topology);
        // The unwrapped topology is what gets stored, because _cachedTopology parses the text
        // without unwrapping it.
        co_await whileAlive(this,
                            _preferences.setString(keyForLocation(topologyCacheKey, locationId),
                                                   QString::fromStdString(topology.dump())));
        co_return TopologyFetch{std::move(response), false};
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (std::optional<PrinterTopologyResponse> cached = _cachedTopology(locationId)) {
        co_return TopologyFetch{std::move(*cached), true};
    }
    std::rethrow_exception(failure);
}

// The location's key when it is there (even empty), else the bare key.
std::optional<QString> PrinterRepository::_cachedTopologyText(qint64 locationId) const
{
    std::optional<QString> text = _preferences.getString(keyForLocation(topologyCacheKey, locationId));
    if (!text) {
        text = _preferences.getString(topologyCacheKey);
    }
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<PrinterTopologyResponse> PrinterRepository::_cachedTopology(qint64 locationId) const
{
    const std::optional<QString> text = _cachedTopologyText(locationId);
    if (!text) {
        return std::nullopt;
    }
    // Malformed JSON and a record of the wrong shape both end as a logged none, which lets
    // fetchTopology go on to raise its own failure.
    try {
        return PrinterTopologyResponse::fromJson(Json::parse(text->toStdString()));
    } catch (const std::exception& error) {
        warn(QStringLiteral("the cached topology cannot be read: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

// An offline load takes the cached topology's roles, so they must be the ones
// saved last, not those of the last fetch. A cache that cannot be read is left
// as it is: the offline load says so.
QCoro::Task<> PrinterRepository::_cacheInTopology(TerminalPrinterConfig config, qint64 locationId)
{
    const std::optional<QString> text = _cachedTopologyText(locationId);
    if (!text) {
        co_return;
    }
    Json topology = Json::parse(text->toStdString(), nullptr, false);
    if (!topology.is_object()) {
        co_return;
    }
    // Only this key is replaced in the parsed JSON; the rest of the cached topology is carried
    // over without passing through the response type.
    topology["terminal_config"] = config.toJson();
    // The text may have come from the bare key, but it is written under the location's own key.
    // From then on this location reads its own copy, and other locations still find the bare one
    // unchanged.
    co_await whileAlive(
        this,
        _preferences.setString(keyForLocation(topologyCacheKey, locationId), QString::fromStdString(topology.dump())));
}

TerminalPrinterConfig PrinterRepository::getLocalTerminalConfig(qint64 locationId) const
{
    // Unlike the topology, the roles have no fallback to the bare key: a location with nothing
    // stored gets the defaults. Missing or empty text does so silently, unreadable text with a
    // warning.
    const std::optional<QString> text = _preferences.getString(keyForLocation(terminalConfigCacheKey, locationId));
    if (!text || text->isEmpty()) {
        return {};
    }
    try {
        return TerminalPrinterConfig::fromJson(Json::parse(text->toStdString()));
    } catch (const std::exception& error) {
        warn(QStringLiteral("the cached printer roles cannot be read: ") + QString::fromUtf8(error.what()));
        return {};
    }
}

QCoro::Task<TerminalConfigSave> PrinterRepository::saveTerminalConfig(TerminalPrinterConfig config, qint64 locationId,
                                                                      std::optional<qint64> terminalId)
{
    // Stored before the post, so the chosen roles are already on the terminal if the request
    // fails, and resendTerminalConfig has something to send.
    co_await whileAlive(this,
                        _preferences.setString(keyForLocation(terminalConfigCacheKey, locationId),
                                               QString::fromStdString(config.toJson().dump())));
    co_await _cacheInTopology(config, locationId);
    bool isAccepted = false;
    std::optional<TerminalPrinterConfig> answered;
    try {
        answered = co_await _postTerminalConfig(config, terminalId);
        isAccepted = true;
    } catch (const ApiException& error) {
        // A failure that is no verdict is absorbed here: isAccepted stays false and the save ends
        // normally. Exceptions of other types are not caught.
        if (error.isVerdict()) {
            throw;
        }
    }
    // The mark is written whatever the outcome: a refusal clears it too, since
    // sending the same roles again would only be refused again.
    co_await _markUnsynced(locationId, !isAccepted);
    // The calls above were given copies of config, so it is still whole here, as the result for a
    // save whose reply held no configuration or never came.
    co_return TerminalConfigSave{answered.value_or(config), isAccepted};
}

bool PrinterRepository::isTerminalConfigUnsynced(qint64 locationId) const
{
    return _preferences.getBool(keyForLocation(terminalConfigUnsyncedKey, locationId)).value_or(false);
}

QCoro::Task<TerminalPrinterConfig> PrinterRepository::resendTerminalConfig(qint64 locationId,
                                                                           std::optional<qint64> terminalId)
{
    // Reads the roles from the preferences and not from the caller, so what is sent is the last
    // configuration saved for this location. With none stored, the defaults are sent.
    const TerminalPrinterConfig cached = getLocalTerminalConfig(locationId);
    std::optional<TerminalPrinterConfig> answered;
    try {
        answered = co_await _postTerminalConfig(cached, terminalId);
    } catch (const ApiException& error) {
        // Returning here skips the call that clears the mark, so the roles stay due for another
        // attempt.
        if (!error.isVerdict()) {
            co_return cached;
        }
        warn(QStringLiteral("the printer roles saved offline were refused: ") + error.toString());
    }
    // Reached after an accepted post and after a refusal. In the second case answered is still
    // empty and the cached roles are returned.
    co_await _markUnsynced(locationId, false);
    co_return answered.value_or(cached);
}

QCoro::Task<std::optional<TerminalPrinterConfig>> PrinterRepository::_postTerminalConfig(
    TerminalPrinterConfig config, std::optional<qint64> terminalId)
{
    // The terminal id is added to the outgoing body only; the cached text is made from the
    // configuration alone.
    Json body = config.toJson();
    if (terminalId && *terminalId > 0) {
        body["terminal_id"] = *terminalId;
    }
    const Json reply =
        unwrapped(co_await whileAlive(this, _api.post(QStringLiteral("/printers/terminal-config"), std::move(body))));
    // A reply without a "config" object is still a success. None tells the callers to go on with
    // the roles they sent.
    const auto answered = reply.find("config");
    if (answered == reply.end() || !answered->is_object()) {
        co_return std::nullopt;
    }
    co_return TerminalPrinterConfig::fromJson(*answered);
}

QCoro::Task<> PrinterRepository::_markUnsynced(qint64 locationId, bool isUnsynced)
{
    const QString key = keyForLocation(terminalConfigUnsyncedKey, locationId);
    // The cleared state is stored as a missing key, which isTerminalConfigUnsynced reads as false.
    // Testing for the key first avoids a removal when there is nothing to remove.
    if (isUnsynced) {
        co_await whileAlive(this, _preferences.setBool(key, true));
    } else if (_preferences.containsKey(key)) {
        co_await whileAlive(this, _preferences.remove(key));
    }
}

QCoro::Task<DiscoveredPrinter> PrinterRepository::registerPrinter(DiscoveredPrinter printer)
{
    const Json reply = co_await whileAlive(this, _api.post(QStringLiteral("/printers"), printerBody(printer)));
    co_return DiscoveredPrinter::fromJson(unwrapped(reply));
}

QCoro::Task<DiscoveredPrinter> PrinterRepository::updatePrinter(qint64 serverId, DiscoveredPrinter printer)
{
    // The server id is given to the endpoint alone; printerBody does not include it.
    const Json reply =
        co_await whileAlive(this, _api.put(ApiEndpoints::printerDetails(serverId), printerBody(printer)));
    co_return DiscoveredPrinter::fromJson(unwrapped(reply));
}

QCoro::Task<PrepStationModel> PrinterRepository::updateStationRouting(qint64 stationId, QList<qint64> categoryIds)
{
    // Begins with an empty array so that an empty list of categories is sent as [] and the key is
    // still present.
    Json body = {{"category_ids", Json::array()}};
    for (const qint64 id : categoryIds) {
        body["category_ids"].push_back(id);
    }
    const Json reply = co_await whileAlive(this, _api.post(ApiEndpoints::printerRouting(stationId), std::move(body)));
    co_return PrepStationModel::fromJson(unwrapped(reply));
}
