#pragma once

#include "core/config/terminal_config_service.h"
#include "core/models/cart_item.h"
#include "core/models/create_order_payload.h"
#include "core/models/shift_summary.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_printer.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "support/manual_clock.h"
#include "support/temp_app_folder.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace test {

// Everything an order repository stands on, real: a fresh application folder
// with its database file, the local stores over it, a PIN sealer, a terminal
// configuration ("TERM-01" at location 1) and a clock at 2025-03-09 10:05.
// Tax is cached at 16 % cash and 5 % card; derived fixtures bring the client.
class OrderStoreFixture : public ::testing::Test {
protected:
    OrderStoreFixture();

    std::unique_ptr<OrderRepository> repositoryOver(ApiClient& api);

    QList<SqlRow> rows(const QString& sql, const QVariantList& values = {});
    std::optional<LocalOrderModel> order(const QString& clientUuid);
    std::optional<OutboxItem> outbox(const QString& clientUuid);
    // Every outbox row, oldest first.
    QList<OutboxItem> outboxItems();
    // The open shift's drawer figure.
    double drawer();
    // What the open shift's drawer gave back for other shifts' orders.
    double cashRefundedForOtherShifts();
    double balance(qint64 customerId);
    double openShiftFigure(const QString& column);

    // Opens a shift with a float of 5000 as this terminal does; with
    // `serverShiftId` the back end has numbered it since.
    ShiftSummary openShift(std::optional<qint64> serverShiftId);
    void cacheTax(Json tax);
    void cacheCustomer(qint64 id, double balance, std::optional<QString> clientUuid = std::nullopt);
    void store(const LocalOrderModel& order);
    // Queues an outbox row as another writer would, in the given status.
    void queue(const QString& actionType, const QString& clientUuid, const Json& payload, const QString& status);

public:
    // A line in CartItem::toJson form.
    static CartItem line(qint64 menuId, double price, qint64 quantity,
                         std::optional<qint64> batchNumber = std::nullopt);
    static Json cartOf(const QList<CartItem>& lines);
    static CreateOrderPayload sale(const QString& tender, const QList<CartItem>& lines,
                                   const QString& clientUuid = QStringLiteral("pos_1741496700000_2"));
    // A stored order of two lines (100 × 2 and 50 × 1), subtotal 250, tax 40,
    // total 290, paid by `tender`.
    static LocalOrderModel storedOrder(const QString& clientUuid, std::optional<qint64> serverOrderId,
                                       const QString& tender = QStringLiteral("cash"),
                                       const QString& paymentStatus = QStringLiteral("paid"));

protected:
    TempAppFolder _folder;
    LocalDatabaseService _database;
    ManualClock _clock{QDateTime(QDate(2025, 3, 9), QTime(10, 5))};
    InMemoryPreferencesBackend _preferencesBackend{Json{{"pos_location_id", 1}}};
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<PinSealer> _sealer;
    std::unique_ptr<LocalOrderRepository> _localOrders;
    std::unique_ptr<LocalShiftRepository> _shifts;
    LocalCustomerRepository _customers{_database, _clock};
    LocalSettingsRepository _settings{_database};
    OutboxRepository _outbox{_database};
};

} // namespace test
