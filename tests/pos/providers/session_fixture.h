#pragma once

#include "core/config/terminal_config_service.h"
#include "core/platform/connectivity_client.h"
#include "core/state/provider_container.h"
#include "core/storage/db.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/utils/json.h"
#include "engine/messenger.h"
#include "pos/providers/scripted_connectivity_plugin.h"
#include "support/fake_backend.h"
#include "support/manual_clock.h"
#include "support/temp_app_folder.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace test {

// The register's state holders over real parts, bound into a provider
// container as start-up binds them: terminal 1 at location 1 of tenant 12,
// paired, in a fresh application folder with its database; its server the
// fake back end on loopback; a scripted reachability monitor (online); a
// manual clock standing at the present. The currency symbol is restored after
// each test.
class SessionFixture : public ::testing::Test {
protected:
    SessionFixture();
    ~SessionFixture() override;

    template <typename T> T& read(const Provider<T>& provider) { return _container.read(provider); }

    void pointApiAt(quint16 port);
    // Every back-end call is refused at once.
    void goOffline();
    void goOnline();
    // The seed's bootstrap (its staff with their PIN hashes) in the local cache.
    void cacheSeedBootstrap();
    // Back online, a drain pass as the register runs one once its start-up
    // passes are over; the queue is then empty.
    void drainOutbox();
    // The back end's own word on an order's payment ("paid", "voided"...),
    // asked online.
    QString backendPaymentStatus(qint64 orderId);
    QList<SqlRow> rows(const QString& sql, const QVariantList& values = {});

    static inline const QString bilalPin = QStringLiteral("1234");     // Bilal Ahmed, cashier 7
    static inline const QString hinaPin = QStringLiteral("5678");      // Hina Tariq, cashier 8
    static inline const QString managerPin = QStringLiteral("482913"); // Sana Raza, manager 3

    TempAppFolder _folder;
    FakeBackend _backend;
    ManualClock _clock{QDateTime::currentDateTime()};
    InMemoryPreferencesBackend _preferencesBackend;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<PinSealer> _sealer;
    Messenger _messenger;
    ScriptedConnectivityPlugin _monitor{_messenger, {QStringLiteral("wifi")}};
    ConnectivityClient _connectivityClient{_messenger};
    // Last, so what it built dies before everything it was built on.
    ProviderContainer _container;
};

} // namespace test
