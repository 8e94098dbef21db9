#pragma once

#include "pos/services/printer/models/discovered_printer.h"
#include "pos/services/printer/models/prep_station_model.h"
#include "pos/services/printer/models/printer_topology_response.h"
#include "pos/services/printer/models/terminal_printer_config.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;
class PreferencesStore;

// A saved configuration and whether the back end took it. One it did not
// answer (or answered with a 5xx) is kept locally, marked to be sent again.
// A topology and whether it came from a cache rather than the back end.
struct TopologyFetch {
    PrinterTopologyResponse response;
    bool isFromCache = false;
};

struct TerminalConfigSave {
    TerminalPrinterConfig config;
    bool isAccepted = false;
};

// The printer topology on the back end, and its two caches in the preferences:
// the last topology fetched, carrying the roles saved since, and the last role
// configuration saved, each per location, so the register prints with the
// right printers while offline.
class PrinterRepository : public QObject {
public:
    static const QString topologyCacheKey;
    static const QString terminalConfigCacheKey;
    static const QString terminalConfigUnsyncedKey;

    // Both must outlive the repository.
    PrinterRepository(ApiClient& api, PreferencesStore& preferences);

    // Any failure answers from the location's cache, else the bare key's;
    // with nothing usable cached the fetch's failure is raised.
    QCoro::Task<PrinterTopologyResponse> getTopology(qint64 locationId,
                                                     std::optional<qint64> terminalId = std::nullopt);
    // The same, telling a cached answer from a fetched one.
    QCoro::Task<TopologyFetch> fetchTopology(qint64 locationId, std::optional<qint64> terminalId);
    // The cached configuration, else the default one. Never fails.
    TerminalPrinterConfig getLocalTerminalConfig(qint64 locationId) const;
    // Caches first, into the location's cached topology too (a failed write
    // is raised), then posts. A refusal (4xx) is raised; no answer or a 5xx
    // answers with the configuration handed in, not accepted, and marks the
    // cache unsynced.
    QCoro::Task<TerminalConfigSave> saveTerminalConfig(TerminalPrinterConfig config, qint64 locationId,
                                                       std::optional<qint64> terminalId);
    bool isTerminalConfigUnsynced(qint64 locationId) const;
    // Posts the cached configuration again. Acceptance or a refusal (logged)
    // clears the mark; no answer or a 5xx keeps it. Yields the configuration in
    // force: the back end's answer when it gave one, else the cached one.
    QCoro::Task<TerminalPrinterConfig> resendTerminalConfig(qint64 locationId, std::optional<qint64> terminalId);

    // One request each; every failure reaches the caller.
    QCoro::Task<DiscoveredPrinter> registerPrinter(DiscoveredPrinter printer);
    QCoro::Task<DiscoveredPrinter> updatePrinter(qint64 serverId, DiscoveredPrinter printer);
    QCoro::Task<PrepStationModel> updateStationRouting(qint64 stationId, QList<qint64> categoryIds);

private:
    std::optional<QString> _cachedTopologyText(qint64 locationId) const;
    std::optional<PrinterTopologyResponse> _cachedTopology(qint64 locationId) const;
    QCoro::Task<> _cacheInTopology(TerminalPrinterConfig config, qint64 locationId);
    QCoro::Task<std::optional<TerminalPrinterConfig>> _postTerminalConfig(TerminalPrinterConfig config,
                                                                          std::optional<qint64> terminalId);
    QCoro::Task<> _markUnsynced(qint64 locationId, bool isUnsynced);

    ApiClient& _api;
    PreferencesStore& _preferences;
};
