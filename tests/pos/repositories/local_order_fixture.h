#pragma once

#include "core/config/terminal_config_service.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "pos/repositories/local_order_model.h"
#include "pos/repositories/local_order_printer.h"
#include "pos/repositories/local_order_repository.h"
#include "support/manual_clock.h"
#include "support/temp_app_folder.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace test {

// A paid cash order of two lines stored at `createdAt` (local ISO text).
LocalOrderModel makeOrder(const QString& clientUuid,
                          const QString& createdAt = QStringLiteral("2024-03-05T09:00:00.000"));

// A fresh application folder with a real database file, a PIN sealer over an
// in-memory credential store, terminal 1's configuration, and a clock
// standing at 2024-03-05 10:00 local.
class LocalOrderFixture : public ::testing::Test {
protected:
    void SetUp() override;

    // Raw access for arranging and inspecting rows.
    QList<SqlRow> rows(const QString& sql, const QVariantList& values = {});
    void exec(const QString& sql, const QVariantList& values = {});
    std::optional<SqlRow> orderRow(const QString& clientUuid);
    std::optional<SqlRow> outboxRow(const QString& clientUuid);
    void insertOutboxRow(const QString& clientUuid, const QString& actionType, const QString& payloadJson,
                         const QString& status = QStringLiteral("pending"));

    void store(const LocalOrderModel& order);

    TempAppFolder _folder;
    LocalDatabaseService _database;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PinSealer> _sealer;
    InMemoryPreferencesBackend _preferencesBackend{Json{{"pos_terminal_id", "1"}}};
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    ManualClock _clock{QDateTime(QDate(2024, 3, 5), QTime(10, 0))};
    std::optional<LocalOrderRepository> _repository;
};

} // namespace test
