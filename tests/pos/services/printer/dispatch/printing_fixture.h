#pragma once

#include "core/config/terminal_config_service.h"
#include "core/platform/channel_preferences_backend.h"
#include "core/state/provider_container.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "engine/messenger.h"
#include "host/plugins/preferences_plugin.h"
#include "pos/services/printer/drivers/network_job_deadline.h"
#include "pos/services/printer/models/discovered_printer.h"
#include "pos/services/printer/models/printer_topology_state.h"
#include "support/capture_printer.h"
#include "support/fake_backend.h"
#include "support/temp_app_folder.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace test {

// The time of day stands still while timers run in real time: the queue's
// waits are what the printing tests measure, the printed times stay fixed.
class FrozenTimeClock : public SystemClock {
public:
    explicit FrozenTimeClock(QDateTime now)
        : _now(std::move(now))
    {
    }
    QDateTime now() const override { return _now; }

private:
    QDateTime _now;
};

// Printing over real parts, bound as start-up binds them: terminal 1 at
// location 1 of tenant 12, paired, its preferences in a real file of a fresh
// application folder, its server the fake back end on loopback, a staff
// member signed in.
class PrintingFixture : public ::testing::Test {
public:
    // A network printer of the branch on 127.0.0.1.
    static DiscoveredPrinter branchPrinter(qint64 id, const QString& name, quint16 port,
                                           PrinterPaperWidth width = PrinterPaperWidth::mm80);
    static Json printerJson(const DiscoveredPrinter& printer);
    // The printer's finished jobs once it has `count` of them: a send's result
    // can arrive before the printer has seen its connection close.
    static QList<QByteArray> jobsOf(const CapturePrinter& printer, qsizetype count);

protected:
    PrintingFixture();
    ~PrintingFixture() override;

    template <typename T> T& read(const Provider<T>& provider) { return _container->read(provider); }
    ProviderContainer& container() { return *_container; }
    PreferencesStore& preferences() { return *_preferences; }

    // Network print jobs are given `deadline` instead of the seconds a real
    // printer has; call before the first print.
    void setNetworkJobDeadline(NetworkJobDeadline deadline);
    // The back end answers the topology with these printers, stations and roles.
    void serveTopology(const QList<DiscoveredPrinter>& printers, const Json& stations, const Json& terminalConfig);
    // Every object goes, then a new container starts over the same
    // preferences file, as the next start of the register would.
    void restart();
    void disconnectBackend();
    void reconnectBackend();
    // "POST /printers/terminal-config" for each request since the last call.
    QStringList takeRequestLog();
    // The topology state once its first load has finished.
    PrinterTopologyState loadedTopology();

    TempAppFolder _folder;
    FakeBackend _backend;
    FrozenTimeClock _clock{QDateTime(QDate(2025, 3, 9), QTime(10, 5))};

private:
    void _start();
    void _settle();

    QString _preferencesPath;
    Messenger _messenger;
    ChannelPreferencesBackend _preferencesBackend{_messenger};
    std::unique_ptr<PreferencesPlugin> _preferencesPlugin;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<PinSealer> _sealer;
    std::unique_ptr<ProviderContainer> _container;
};

} // namespace test
