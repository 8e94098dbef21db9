#include "pos/repositories/order_repository_fixture.h"

#include "core/models/customer_model.h"
#include "core/utils/json_read.h"
#include "support/await.h"

namespace test {

OrderStoreFixture::OrderStoreFixture()
{
    _preferences = await(PreferencesStore::open(_preferencesBackend));
    _config = await(TerminalConfigService::create(*_preferences, _credentials));
    _sealer = await(PinSealer::fromCredentialStore(_credentials));
    _localOrders = std::make_unique<LocalOrderRepository>(_database, *_sealer, _clock, *_config);
    _shifts = std::make_unique<LocalShiftRepository>(_database, *_sealer, _clock);
    cacheTax(Json{{"is_tax_enabled", true}, {"cash_tax_rate", 16}, {"card_tax_rate", 5}});
}

std::unique_ptr<OrderRepository> OrderStoreFixture::repositoryOver(ApiClient& api)
{
    return std::make_unique<OrderRepository>(api, *_config, _database, *_localOrders, *_shifts, _settings, *_sealer,
                                             _clock);
}

QList<SqlRow> OrderStoreFixture::rows(const QString& sql, const QVariantList& values)
{
    return await(_database.run(_database, [sql, values](Db& database) { return database.query(sql, values); }));
}

std::optional<LocalOrderModel> OrderStoreFixture::order(const QString& clientUuid)
{
    return await(_localOrders->getOrderByClientUuid(clientUuid));
}

std::optional<OutboxItem> OrderStoreFixture::outbox(const QString& clientUuid)
{
    return await(_outbox.getItem(clientUuid));
}

QList<OutboxItem> OrderStoreFixture::outboxItems()
{
    QList<OutboxItem> items = await(_outbox.getAllRecentItems());
    std::reverse(items.begin(), items.end());
    return items;
}

double OrderStoreFixture::drawer()
{
    return openShiftFigure(QStringLiteral("current_cash"));
}

double OrderStoreFixture::cashRefundedForOtherShifts()
{
    return openShiftFigure(QStringLiteral("cash_refunded_for_other_shifts"));
}

double OrderStoreFixture::openShiftFigure(const QString& column)
{
    return rows(
               QStringLiteral("SELECT %1 FROM local_shifts WHERE status = 'open' ORDER BY id DESC LIMIT 1").arg(column))
        .value(0)
        .value(column)
        .toDouble();
}

double OrderStoreFixture::balance(qint64 customerId)
{
    return await(_customers.getCustomerById(customerId)).value_or(CustomerModel()).currentTabBalance;
}

ShiftSummary OrderStoreFixture::openShift(std::optional<qint64> serverShiftId)
{
    const QString key = QStringLiteral("shift_uuid_1741510800000");
    ShiftSummary shift = await(_shifts->openShiftLocally(QStringLiteral("2025-03-09T09:00:00.000"), key, 7,
                                                         QStringLiteral("Bilal Ahmed"), 5000));
    if (serverShiftId) {
        await(_shifts->reconcileServerShiftId(key, *serverShiftId));
    }
    return *await(_shifts->getActiveShift());
}

void OrderStoreFixture::cacheTax(Json tax)
{
    await(_settings.cacheBootstrap(Json{{"tenant_id", 12}, {"tax", std::move(tax)}}));
}

void OrderStoreFixture::cacheCustomer(qint64 id, double balance, std::optional<QString> clientUuid)
{
    CustomerModel customer;
    customer.id = id;
    customer.firstName = QStringLiteral("Imran");
    customer.lastName = QStringLiteral("Qureshi");
    customer.name = QStringLiteral("Imran Qureshi");
    customer.telephone = QStringLiteral("03001234567");
    customer.tabEnabled = true;
    customer.creditLimit = 5000;
    customer.currentTabBalance = balance;
    customer.clientUuid = clientUuid;
    await(_customers.saveLocalCustomer(customer, !clientUuid.has_value(), clientUuid));
}

void OrderStoreFixture::store(const LocalOrderModel& order)
{
    await(_localOrders->saveOrder(order));
}

void OrderStoreFixture::queue(const QString& actionType, const QString& clientUuid, const Json& payload,
                              const QString& status)
{
    await(_outbox.enqueue(actionType, clientUuid, payload));
    await(_outbox.markStatus(clientUuid, status));
}

CartItem OrderStoreFixture::line(qint64 menuId, double price, qint64 quantity, std::optional<qint64> batchNumber)
{
    CartItem item;
    item.lineId = QStringLiteral("%1_1741496650123456").arg(menuId);
    item.menuId = menuId;
    item.name = QStringLiteral("Item %1").arg(menuId);
    item.price = price;
    item.quantity = quantity;
    item.isFired = batchNumber.has_value();
    item.orderBatchId = batchNumber;
    item.batchNumber = batchNumber;
    return item;
}

Json OrderStoreFixture::cartOf(const QList<CartItem>& lines)
{
    return toJsonArray(lines);
}

CreateOrderPayload OrderStoreFixture::sale(const QString& tender, const QList<CartItem>& lines,
                                           const QString& clientUuid)
{
    CreateOrderPayload payload;
    payload.cart = cartOf(lines);
    payload.orderType = QStringLiteral("counter");
    payload.paymentMethod = tender;
    payload.clientUuid = clientUuid;
    payload.staffId = 7;
    payload.customer = Json::object();
    return payload;
}

LocalOrderModel OrderStoreFixture::storedOrder(const QString& clientUuid, std::optional<qint64> serverOrderId,
                                               const QString& tender, const QString& paymentStatus)
{
    LocalOrderModel order;
    order.clientUuid = clientUuid;
    order.serverOrderId = serverOrderId;
    order.dailySeq = 101;
    order.displayOrderId = serverOrderId ? QStringLiteral("#%1").arg(*serverOrderId) : QStringLiteral("#OFFLINE-1-101");
    order.orderType = QStringLiteral("dinein");
    const bool isUnpaid = paymentStatus == QLatin1String("unpaid");
    order.orderStatus = isUnpaid ? QStringLiteral("in_kitchen") : QStringLiteral("completed");
    order.paymentStatus = paymentStatus;
    order.paymentMethod = tender;
    order.customerName = QStringLiteral("Walk-In");
    order.customerPhone = QString();
    order.subtotal = 250;
    order.taxAmount = 40;
    order.totalAmount = 290;
    order.amountTendered = 290;
    order.changeDue = 0;
    order.itemsJson = QString::fromStdString(cartOf({line(101, 100, 2, 1), line(301, 50, 1, 1)}).dump());
    order.paymentsJson = QStringLiteral("[]");
    order.kitchenStatus = QStringLiteral("sent");
    order.notes = QStringLiteral("5");
    order.createdAt = QStringLiteral("2025-03-09T09:30:00.000");
    order.updatedAt = order.createdAt;
    order.syncStatus = serverOrderId ? QStringLiteral("synced") : QStringLiteral("pending");
    return order;
}

} // namespace test
