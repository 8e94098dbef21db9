#pragma once

#include "core/config/terminal_config_service.h"
#include "core/state/provider_container.h"
#include "core/storage/db.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "support/fake_backend.h"
#include "support/manual_clock.h"
#include "support/temp_app_folder.h"

#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>

namespace test {

// The register's container as start-up leaves it on a paired terminal
// (tenant 12, location 1, terminal 1): a real database file in a fresh
// application folder, the real repositories and HTTP client against the fake
// back end on loopback, and a clock the test moves (2025-03-09 10:05).
class RegisterFixture : public ::testing::Test {
protected:
    RegisterFixture();
    ~RegisterFixture() override;

    template <typename T> T& read(const Provider<T>& provider) { return _container->read(provider); }
    ProviderContainer& container() { return *_container; }

    // Closes every object and the database, then starts a new container over
    // the same application folder, as the next start of the register would.
    void restart();
    // Requests from now on meet a loopback port nobody listens on.
    void disconnectBackend();
    // "GET /catalog" for each request since the last call, in arrival order.
    QStringList takeRequestLog();
    QList<SqlRow> rows(const QString& sql, const QVariantList& values = {});

    TempAppFolder _folder;
    FakeBackend _backend;
    ManualClock _clock{QDateTime(QDate(2025, 3, 9), QTime(10, 5))};

private:
    void _start();

    InMemoryPreferencesBackend _preferencesBackend;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<PinSealer> _sealer;
    std::unique_ptr<ProviderContainer> _container;
};

} // namespace test
