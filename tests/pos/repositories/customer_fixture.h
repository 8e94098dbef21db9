#pragma once

#include "core/api/network_api_client.h"
#include "core/config/terminal_config_service.h"
#include "core/models/customer_model.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "pos/repositories/customer_repository.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "support/fake_backend.h"
#include "support/manual_clock.h"
#include "support/temp_app_folder.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace test {

// A fresh application folder with a real database file and a clock standing
// at 2025-03-09 10:05 local time.
class CustomerStoreFixture : public ::testing::Test {
protected:
    QList<SqlRow> rows(const QString& sql, const QVariantList& values = {});
    void exec(const QString& sql, const QVariantList& values = {});
    // The cached row of `id`, none when there is none.
    std::optional<SqlRow> customerRow(qint64 id);
    Json dataJson(qint64 id);

    static CustomerModel customer(qint64 id, const QString& name, double balance, double creditLimit = 5000,
                                  const QString& telephone = QString());

    struct CreditSale {
        QString clientUuid = {};
        std::optional<qint64> serverOrderId = std::nullopt;
        QString displayOrderId = {};
        double total = 0;
        double tax = 0;
        QString paymentStatus = QStringLiteral("paid");
        QString createdAt = {}; // local ISO text
        QString itemsJson = QStringLiteral("[]");
        std::optional<qint64> customerId = std::nullopt;
        std::optional<QString> customerClientUuid = std::nullopt;
    };
    // A "khata" order row as the order store writes it.
    void insertCreditSale(const CreditSale& sale);
    void insertOutboxRow(const QString& clientUuid, const QString& actionType, const QString& payloadJson,
                         const QString& createdAt, const QString& status = QStringLiteral("pending"));

    TempAppFolder _folder;
    LocalDatabaseService _database;
    ManualClock _clock{QDateTime(QDate(2025, 3, 9), QTime(10, 5))};
    LocalCustomerRepository _customers{_database, _clock};
};

// The store above with the customer calls over the real HTTP client, talking to
// the fake back end on loopback as paired terminal 1 with cashier 7, the outbox
// and the shift store on the same database.
class CustomerRepositoryFixture : public CustomerStoreFixture {
protected:
    void SetUp() override;

    static Json pairedTerminal();
    // The open shift's drawer figure.
    double drawerCash();
    QList<SqlRow> outboxRows();

    FakeBackend _backend;
    InMemoryPreferencesBackend _preferencesBackend{pairedTerminal()};
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<NetworkApiClient> _api;
    std::unique_ptr<PinSealer> _sealer;
    OutboxRepository _outbox{_database};
    std::unique_ptr<LocalShiftRepository> _shifts;
    std::unique_ptr<CustomerRepository> _repository;
};

} // namespace test
