#pragma once

#include "core/api/network_api_client.h"
#include "core/config/terminal_config_service.h"
#include "core/platform/connectivity_client.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "engine/messenger.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/scripted_connectivity_plugin.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_action_sender.h"
#include "pos/services/outbox_retry_holds.h"
#include "pos/services/outbox_sync_service.h"
#include "support/fake_backend.h"
#include "support/manual_clock.h"
#include "support/temp_app_folder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace test {

// The seed manager's PIN.
inline const QString managerPin = QStringLiteral("482913");

// Everything the outbox drain stands on, real: a fresh application folder with
// its database, the local stores, a PIN sealer, terminal 1 at location 1 whose
// server is the fake back end on loopback, the HTTP client (400 ms to answer),
// a scripted reachability monitor (online) and a clock standing at the
// present, which the test moves.
class OutboxFixture : public ::testing::Test {
protected:
    OutboxFixture();
    ~OutboxFixture() override;

    // Its heartbeat runs on the fixture's clock: only when the test moves it.
    std::unique_ptr<OutboxSyncService> makeService();
    // Runs the event loop until the service is idle with `pendingCount` rows
    // left (after its counts were refreshed). False after 10 s.
    bool settlesWithPending(OutboxSyncService& service, int pendingCount);

    // Queues a row as its writers do: PINs sealed.
    void queue(const QString& actionType, const QString& clientUuid, Json payload);
    OutboxItem item(const QString& clientUuid);
    QList<OutboxItem> items(); // oldest first
    // Sets a row's retry count and last attempt as a run of failures left them.
    void setFailures(const QString& clientUuid, int retryCount, const QDateTime& lastAttemptAt);
    QList<SqlRow> rows(const QString& sql, const QVariantList& values = {});

    // A shift known to the back end (as opened there) and stored here.
    qint64 openServerShift(const QString& shiftUuid = QStringLiteral("shift_1741500000000"));
    // A local shift the back end has not numbered.
    ShiftSummary openLocalShift(const QString& shiftUuid);
    // A new order stored here with its "order_create" row, as checkout leaves it offline.
    void storeOfflineOrder(const QString& clientUuid, Json cartLines = cart(101, 100, 2));
    // An order the back end holds, stored here with its server line ids.
    qint64 createServerOrder(const QString& clientUuid, const QString& tender = QStringLiteral("cash"));

    void pointApiAt(quint16 port);
    // "METHOD /path" of every request but the order pulls, in arrival order.
    QStringList actionRequests() const;
    // Past every retry wait.
    void passRetryWait();

    static Json cart(qint64 menuId, double price, qint64 quantity);
    static Json orderPayload(const QString& clientUuid, const Json& cartLines);

    TempAppFolder _folder;
    LocalDatabaseService _database{databaseOpenSteps()};
    ManualClock _clock{QDateTime::currentDateTime()};
    InMemoryPreferencesBackend _preferencesBackend{Json{{"pos_location_id", 1}}};
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<PinSealer> _sealer;
    OutboxRepository _outbox{_database};
    std::unique_ptr<LocalOrderRepository> _localOrders;
    std::unique_ptr<LocalShiftRepository> _localShifts;
    LocalCustomerRepository _localCustomers{_database, _clock};
    LocalSettingsRepository _settings{_database};
    FakeBackend _backend;
    std::unique_ptr<NetworkApiClient> _api;
    Messenger _messenger;
    ScriptedConnectivityPlugin _monitor{_messenger, {QStringLiteral("wifi")}};
    ConnectivityClient _connectivityClient{_messenger};
    std::unique_ptr<ConnectivityStatusNotifier> _connectivity;
    // Stands in for the service as the owner of a sender tested alone.
    QObject _senderOwner;
    OutboxRetryHolds _holds{_clock};
    std::unique_ptr<OutboxActionSender> _sender;
};

} // namespace test
