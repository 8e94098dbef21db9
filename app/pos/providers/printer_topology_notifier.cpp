/*
 * Holds one terminal's printer set-up: the topology from the back end, the role configuration in
 * force and the printers saved on this device. loadTopology is the centre: it fetches, lets
 * _configInForce choose between fetched and cached roles, publishes the result and wakes those
 * waiting for the first load. Registering, sharing and station categories call the back end and,
 * on success, load again. The role setters change only the state until saveRoleConfiguration hands
 * it to the repository. State changes go through _update, which starts from the current state, so
 * a coroutine does not put back a copy taken before its wait.
 */
#include "pos/providers/printer_topology_notifier.h"

#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "core/state/provider_container.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/providers/config_provider.h"
#include "pos/services/printer/printer_repository.h"

#include <QCoreApplication>

#include <algorithm>
#include <exception>
#include <utility>

static const QString offlineMessage = QStringLiteral("Operating offline: loaded local printer configuration.");

// What a failure says after "...: " in the state's error text.
static QString errorText(const std::exception& error)
{
    // An API failure is shown with its own message() rather than what().
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
        return api->message();
    }
    return QString::fromUtf8(error.what());
}

// Station printers do not count: a configuration with only those is treated as naming none.
static bool namesAPrinter(const TerminalPrinterConfig& config)
{
    return config.cashierPrinterId.has_value() || config.baseKitchenPrinterId.has_value();
}

static QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

PrinterTopologyNotifier::PrinterTopologyNotifier(PrinterRepository& repository, PrinterLocalStorage storage,
                                                 std::optional<qint64> terminalId, qint64 locationId, QObject* parent)
    : Notifier<PrinterTopologyState>(PrinterTopologyState{}, parent)
    , _repository(repository)
    , _storage(std::move(storage))
    , _terminalId(terminalId)
    , _locationId(locationId)
{
}

PrinterTopologyNotifier::~PrinterTopologyNotifier()
{
    // Waiters resume from the loop, after the container that may be dropping
    // this notifier has finished, and find it gone.
    for (const std::coroutine_handle<> waiting : std::as_const(_firstLoadWaiters)) {
        // Posted to the application object, since calls queued on this notifier would be discarded
        // with it. The handle is captured by value because the waiter list goes too.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
}

// Counts the open settings screens. With two guards alive the count is 2, and loadIfNoneHeld stays
// idle until both are gone.
PrinterTopologyNotifier::SettingsOpen::SettingsOpen(PrinterTopologyNotifier& notifier)
    : _notifier(&notifier)
{
    ++notifier._openSettings;
}

PrinterTopologyNotifier::SettingsOpen::~SettingsOpen()
{
    if (_notifier) {
        --_notifier->_openSettings;
    }
}

// The change runs before this returns, so callers may capture their locals by reference. It must
// not suspend or keep the reference it is given.
void PrinterTopologyNotifier::_update(const std::function<void(PrinterTopologyState&)>& change)
{
    PrinterTopologyState next = state();
    change(next);
    setState(std::move(next));
}

QCoro::Task<> PrinterTopologyNotifier::loadTopology()
{
    // Only the error is cleared; a status text from an earlier operation stays during the load.
    _update([](PrinterTopologyState& next) {
        next.isLoading = true;
        next.errorMessage.reset();
    });
    const QList<DiscoveredPrinter> saved = _storage.loadSavedPrinters();
    std::optional<TopologyFetch> fetch;
    try {
        fetch = co_await whileAlive(this, _repository.fetchTopology(_locationId, _terminalId));
    } catch (const std::exception&) {
        // Neither the back end nor a cache: the state says so below.
    }
    // Handled outside the catch. The topology field is not touched, so one fetched earlier stays
    // in the state beside the offline message and the locally kept configuration.
    if (!fetch) {
        const TerminalPrinterConfig cached = _repository.getLocalTerminalConfig(_locationId);
        _update([&cached, &saved](PrinterTopologyState& next) {
            next.isLoading = false;
            next.activeConfig = cached;
            next.localSavedPrinters = saved;
            next.errorMessage = offlineMessage;
        });
        // A failed load also counts as the first one; otherwise a print waiting for it offline
        // would never go on.
        _finishFirstLoad();
        co_return;
    }
    const TerminalPrinterConfig config = co_await _configInForce(fetch->response.terminalConfig, fetch->isFromCache);
    _update([&fetch, &config, &saved](PrinterTopologyState& next) {
        next.isLoading = false;
        next.topology = fetch->response;
        next.activeConfig = config;
        next.localSavedPrinters = saved;
    });
    // Called after publishing, because a woken waiter reads the state at once.
    _finishFirstLoad();
}

QCoro::Task<> PrinterTopologyNotifier::loadIfNoneHeld()
{
    const PrinterTopologyState& current = state();
    // An offline load leaves topology empty and isLoading false, so a later call tries again. An
    // open settings screen holds the load back because loading replaces activeConfig, and with it
    // role edits not yet saved.
    if (current.topology || current.isLoading || current.isSaving || _openSettings > 0) {
        co_return;
    }
    co_await loadTopology();
}

QCoro::Task<TerminalPrinterConfig> PrinterTopologyNotifier::_configInForce(TerminalPrinterConfig fetched,
                                                                           bool isFromCache)
{
    const TerminalPrinterConfig cached = _repository.getLocalTerminalConfig(_locationId);
    // Roles saved here that the back end has not taken yet win over fetched ones. If the fetch
    // itself came from the cache, they are used as they are; if the back end answered, they are
    // sent again and the result of that is used.
    if (_repository.isTerminalConfigUnsynced(_locationId)) {
        if (isFromCache) {
            co_return cached;
        }
        co_return co_await whileAlive(this, _repository.resendTerminalConfig(_locationId, _terminalId));
    }
    // A fetched configuration naming no printer does not wipe a cached one that does: with nothing
    // fetched and cashier printer 3 cached, the cached one is used. If the fetched one names base
    // kitchen printer 5, it wins whatever is cached.
    co_return !namesAPrinter(fetched) && namesAPrinter(cached) ? cached : fetched;
}

void PrinterTopologyNotifier::_finishFirstLoad()
{
    _hasLoaded = true;
    // The list is emptied before anyone resumes, and the loop runs over a local copy, so a waiter
    // that waits again or drops this notifier does not disturb it.
    const QList<std::coroutine_handle<>> waiters = std::exchange(_firstLoadWaiters, {});
    for (const std::coroutine_handle<> waiting : waiters) {
        waiting.resume();
    }
}

QCoro::Task<DiscoveredPrinter> PrinterTopologyNotifier::registerDiscoveredPrinter(DiscoveredPrinter printer)
{
    _update([](PrinterTopologyState& next) {
        next.isSaving = true;
        next.errorMessage.reset();
        next.statusMessage.reset();
    });
    std::optional<DiscoveredPrinter> registered;
    try {
        // Named first: GCC 12 destroys a braced temporary inside a co_await twice.
        DiscoveredPrinter hosted = printer.copyWith({.hostTerminalId = _terminalId});
        // Only the copy sent to the back end carries this terminal as host; the printer saved
        // below is built from the one passed in.
        const DiscoveredPrinter answer = co_await whileAlive(this, _repository.registerPrinter(std::move(hosted)));
        // The answer's serverId is preferred, and its id is read as a number otherwise: an id of
        // "42" without a serverId gives 42.
        const std::optional<qint64> serverId =
            answer.serverId ? answer.serverId : JsonRead::parseDecimalInteger(answer.id);
        DiscoveredPrinter numbered = printer.copyWith({.serverId = serverId});
        registered = co_await _savedLocally(std::move(numbered));
    } catch (const std::exception&) {
        // Offline or refused: kept on this terminal below.
    }
    const bool isRegistered = registered.has_value();
    // Loads again so that the state includes the new printer. isSaving stays on throughout and
    // ends with the final update below.
    if (isRegistered) {
        co_await loadTopology();
    }
    // Saved offline, it keeps no server id: its printer number is the same
    // without one, and sharing it later registers it instead of updating a
    // number the back end never gave.
    if (!registered) {
        registered = co_await _savedLocally(printer);
    }
    const DiscoveredPrinter saved = *registered;
    const QString status = QStringLiteral("Printer %1 %2")
                               .arg(quoted(printer.name),
                                    isRegistered ? QStringLiteral("registered successfully.")
                                                 : QStringLiteral("saved locally (offline)."));
    _update([this, &status](PrinterTopologyState& next) {
        next.isSaving = false;
        next.statusMessage = status;
        // Read again because the offline path runs no load that would bring the newly saved
        // printer into the list.
        next.localSavedPrinters = _storage.loadSavedPrinters();
    });
    co_return saved;
}

// Saves the printer, then returns the entry the store holds under its id, so the caller gets the
// stored form. If none is found, the given printer is returned marked as saved.
QCoro::Task<DiscoveredPrinter> PrinterTopologyNotifier::_savedLocally(DiscoveredPrinter printer)
{
    co_await whileAlive(this, _storage.savePrinter(printer));
    const QList<DiscoveredPrinter> saved = _storage.loadSavedPrinters();
    const auto stored = std::find_if(saved.cbegin(), saved.cend(),
                                     [&printer](const DiscoveredPrinter& entry) { return entry.id == printer.id; });
    co_return stored != saved.cend() ? *stored : printer.copyWith({.isSaved = true});
}

QCoro::Task<> PrinterTopologyNotifier::toggleUsbPrinterSharing(DiscoveredPrinter printer, bool isShared)
{
    _update([](PrinterTopologyState& next) {
        next.isSaving = true;
        next.errorMessage.reset();
    });
    const DiscoveredPrinter shared = printer.copyWith({.isShared = isShared, .hostTerminalId = _terminalId});
    std::optional<QString> failure;
    try {
        // Only a positive server id is updated: 7 updates printer 7, while none, 0 or a negative
        // one registers the printer together with its sharing flag.
        if (printer.serverId && *printer.serverId > 0) {
            co_await whileAlive(this, _repository.updatePrinter(*printer.serverId, shared));
        } else {
            co_await whileAlive(this, _repository.registerPrinter(shared));
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // A refused change ends here without a reload, so the lists keep showing the sharing as it
    // was.
    if (failure) {
        _update([&failure](PrinterTopologyState& next) {
            next.isSaving = false;
            next.errorMessage = QStringLiteral("Could not update printer sharing: ") + *failure;
        });
        co_return;
    }
    // The status comes after the reload. If that reload finds the back end gone, its offline
    // message stays beside the status, since only the status is set below.
    co_await loadTopology();
    _update([isShared](PrinterTopologyState& next) {
        next.isSaving = false;
        next.statusMessage = isShared ? QStringLiteral("USB printer is now shared with other registers.")
                                      : QStringLiteral("USB printer sharing disabled.");
    });
}

QCoro::Task<> PrinterTopologyNotifier::removeSavedPrinter(QString id)
{
    co_await whileAlive(this, _storage.removePrinter(std::move(id)));
    // The printer is removed from this device's store only; the back end is not told, and the
    // topology in the state stays as it is.
    _update([this](PrinterTopologyState& next) { next.localSavedPrinters = _storage.loadSavedPrinters(); });
}

QCoro::Task<bool> PrinterTopologyNotifier::saveRoleConfiguration()
{
    _update([](PrinterTopologyState& next) {
        next.isSaving = true;
        next.errorMessage.reset();
        next.statusMessage.reset();
    });
    std::optional<TerminalConfigSave> saved;
    std::optional<QString> failure;
    try {
        // Sends the roles as they stand in the state, including what the setters changed since the
        // last load.
        saved =
            co_await whileAlive(this, _repository.saveTerminalConfig(state().activeConfig, _locationId, _terminalId));
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure) {
        _update([&failure](PrinterTopologyState& next) {
            next.isSaving = false;
            next.errorMessage = QStringLiteral("Failed to save configuration: ") + *failure;
        });
        co_return false;
    }
    _update([&saved](PrinterTopologyState& next) {
        next.isSaving = false;
        // The configuration the repository returns replaces the edited one.
        next.activeConfig = saved->config;
        next.statusMessage = saved->isAccepted ? QStringLiteral("Terminal printer roles saved successfully.")
                                               : QStringLiteral("Terminal printer roles saved locally (offline).");
    });
    // Also true when the back end did not accept the roles and they were kept locally; only an
    // exception gives false, and then the edits stay in the state.
    co_return true;
}

QCoro::Task<bool> PrinterTopologyNotifier::updateStationCategories(qint64 stationId, QList<qint64> categoryIds)
{
    _update([](PrinterTopologyState& next) {
        next.isSaving = true;
        next.errorMessage.reset();
    });
    std::optional<QString> failure;
    try {
        co_await whileAlive(this, _repository.updateStationRouting(stationId, std::move(categoryIds)));
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure) {
        _update([&failure](PrinterTopologyState& next) {
            next.isSaving = false;
            next.errorMessage = QStringLiteral("Failed to update station categories: ") + *failure;
        });
        co_return false;
    }
    // The new categories reach the state through this load; the topology held is not edited by
    // hand.
    co_await loadTopology();
    _update([](PrinterTopologyState& next) {
        next.isSaving = false;
        next.statusMessage = QStringLiteral("Station categories updated successfully.");
    });
    co_return true;
}

// Like the setters below, changes only the state: saveRoleConfiguration must follow to keep it,
// and a load finishing first replaces it. An empty number clears the role.
void PrinterTopologyNotifier::setCashierPrinter(std::optional<qint64> printerNumber)
{
    _update([&printerNumber](PrinterTopologyState& next) { next.activeConfig.cashierPrinterId = printerNumber; });
}

void PrinterTopologyNotifier::setBaseKitchenPrinter(std::optional<qint64> printerNumber)
{
    _update([&printerNumber](PrinterTopologyState& next) { next.activeConfig.baseKitchenPrinterId = printerNumber; });
}

void PrinterTopologyNotifier::setKitchenRoutingMode(KitchenRoutingMode mode)
{
    _update([mode](PrinterTopologyState& next) { next.activeConfig.kitchenRoutingMode = mode; });
}

void PrinterTopologyNotifier::setOpenCashDrawerOnCash(bool isOpened)
{
    _update([isOpened](PrinterTopologyState& next) { next.activeConfig.openCashDrawerOnCash = isOpened; });
}

void PrinterTopologyNotifier::setStationPrinter(qint64 stationId, std::optional<qint64> printerNumber)
{
    // Stations are keyed by text, so station 12 is stored under "station_12".
    const QString key = QStringLiteral("station_%1").arg(stationId);
    _update([&key, &printerNumber](PrinterTopologyState& next) {
        StationPrinterList& stations = next.activeConfig.stationPrinters;
        const auto entry = std::find_if(stations.begin(), stations.end(),
                                        [&key](const auto& station) { return station.first == key; });
        // No number removes the station's entry, or does nothing if there is none. A number
        // overwrites an existing entry in place, keeping its position, or is appended as a new
        // one, so these edits never give a station a second entry.
        if (!printerNumber) {
            if (entry != stations.end()) {
                stations.erase(entry);
            }
        } else if (entry != stations.end()) {
            entry->second = *printerNumber;
        } else {
            stations.append({key, *printerNumber});
        }
    });
}

const Provider<PrinterRepository> printerRepositoryProvider{
    "printerRepositoryProvider", [](ProviderContainer& container) {
        return std::make_unique<PrinterRepository>(container.read(apiClientProvider),
                                                   container.read(sharedPreferencesProvider));
    }};

const Provider<PrinterTopologyNotifier> printerTopologyProvider{
    "printerTopologyProvider", [](ProviderContainer& container) {
        // Terminal and location are read once, when the notifier is built, and stay fixed for its
        // life; a new pairing therefore needs a new notifier.
        const TerminalConfigService& config = container.read(terminalConfigServiceProvider);
        auto notifier = std::make_unique<PrinterTopologyNotifier>(
            container.read(printerRepositoryProvider), PrinterLocalStorage(container.read(sharedPreferencesProvider)),
            JsonRead::parseDecimalInteger(config.terminalId()), config.locationId());
        // The load runs up to its first wait during this call, so isLoading is already set when
        // the notifier is handed out and loadIfNoneHeld does not start a second load.
        runDetached(notifier->loadTopology(), QStringLiteral("PrinterTopologyNotifier"));
        return notifier;
    }};
