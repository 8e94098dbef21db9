#pragma once

#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "pos/services/printer/models/discovered_printer.h"
#include "pos/services/printer/models/printer_topology_state.h"
#include "pos/services/printer/printer_local_storage.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <optional>

class PrinterRepository;

// This terminal's printers and printer roles: what the dispatcher prints with
// and what the printer settings edit. Works offline from the repository's
// caches and the printers saved on this machine.
//
// Every change is published, even one that compares equal: the role
// configuration's equality leaves out the station printers, so comparing states
// would hide a station's new printer.
class PrinterTopologyNotifier : public Notifier<PrinterTopologyState> {
public:
    // Completes once the first load has finished, or at once when it has. It
    // also completes, from the event loop, when the notifier is destroyed
    // first: the waiter checks the notifier is still there.
    class FirstLoad {
    public:
        explicit FirstLoad(PrinterTopologyNotifier& notifier)
            : _notifier(notifier)
        {
        }
        bool await_ready() const noexcept { return _notifier._hasLoaded; }
        void await_suspend(std::coroutine_handle<> waiting) { _notifier._firstLoadWaiters.append(waiting); }
        void await_resume() const noexcept { }

    private:
        PrinterTopologyNotifier& _notifier;
    };

    // Held by the printer settings while they are open: a load they did not
    // ask for would replace the roles being edited there.
    class SettingsOpen {
    public:
        explicit SettingsOpen(PrinterTopologyNotifier& notifier);
        ~SettingsOpen();
        SettingsOpen(const SettingsOpen&) = delete;
        SettingsOpen& operator=(const SettingsOpen&) = delete;

    private:
        QPointer<PrinterTopologyNotifier> _notifier;
    };

    // The repository and the store behind `storage` must outlive the notifier.
    PrinterTopologyNotifier(PrinterRepository& repository, PrinterLocalStorage storage,
                            std::optional<qint64> terminalId, qint64 locationId, QObject* parent = nullptr);
    ~PrinterTopologyNotifier() override;

    FirstLoad firstLoad() { return FirstLoad(*this); }

    // Never fails: without topology or cache the state says so.
    QCoro::Task<> loadTopology();
    // Loads again only while no topology is held (the last load met neither
    // the back end nor a cache), so a terminal that started without its
    // printers gets them once the back end answers. Does nothing while a load
    // or a save runs or the printer settings are open: the next occasion
    // tries again.
    QCoro::Task<> loadIfNoneHeld();
    // Registers the printer with the back end, or saves it locally when that fails.
    QCoro::Task<DiscoveredPrinter> registerDiscoveredPrinter(DiscoveredPrinter printer);
    QCoro::Task<> toggleUsbPrinterSharing(DiscoveredPrinter printer, bool isShared);
    QCoro::Task<> removeSavedPrinter(QString id);
    // Yes when the roles are saved, on the back end or locally while offline.
    QCoro::Task<bool> saveRoleConfiguration();
    QCoro::Task<bool> updateStationCategories(qint64 stationId, QList<qint64> categoryIds);

    // Role edits: each changes the active configuration; nothing is stored
    // until saveRoleConfiguration.
    void setCashierPrinter(std::optional<qint64> printerNumber);
    void setBaseKitchenPrinter(std::optional<qint64> printerNumber);
    void setKitchenRoutingMode(KitchenRoutingMode mode);
    void setOpenCashDrawerOnCash(bool isOpened);
    void setStationPrinter(qint64 stationId, std::optional<qint64> printerNumber);

private:
    // Publishes the current state with `change` made to it.
    void _update(const std::function<void(PrinterTopologyState&)>& change);
    // The configuration in force after a fetch: the local one while it waits
    // to be sent again (re-sent when the back end answered), else the back
    // end's, unless that names neither a cashier nor a kitchen printer and
    // the local one does.
    QCoro::Task<TerminalPrinterConfig> _configInForce(TerminalPrinterConfig fetched, bool isFromCache);
    QCoro::Task<DiscoveredPrinter> _savedLocally(DiscoveredPrinter printer);
    void _finishFirstLoad();

    PrinterRepository& _repository;
    PrinterLocalStorage _storage;
    const std::optional<qint64> _terminalId;
    const qint64 _locationId;
    bool _hasLoaded = false;
    int _openSettings = 0;
    QList<std::coroutine_handle<>> _firstLoadWaiters;
};

extern const Provider<PrinterRepository> printerRepositoryProvider;
// Built on its first read, which starts its first load.
extern const Provider<PrinterTopologyNotifier> printerTopologyProvider;
