/*
 * Sets up a real order repository for each test and gives tests direct SQL access to the tables
 * behind it. SetUp() builds the sealer, preferences, configuration and repository in turn, and the
 * helpers run their SQL through the same database service that the repository uses. Tests can
 * therefore arrange rows without the repository and inspect what it wrote. Each helper waits for
 * its database work to finish before it returns, so calls take effect in the order written.
 */
#include "pos/repositories/local_order_fixture.h"

#include "support/await.h"

namespace test {

void LocalOrderFixture::SetUp()
{
    _sealer = await(PinSealer::fromCredentialStore(_credentials));
    _preferences = await(PreferencesStore::open(_preferencesBackend));
    _config = await(TerminalConfigService::create(*_preferences, _credentials));
    // Built last because it takes the sealer and configuration made above; until then the optional
    // is empty and store() must not be called.
    _repository.emplace(_database, *_sealer, _clock, *_config);
}

QList<SqlRow> LocalOrderFixture::rows(const QString& sql, const QVariantList& values)
{
    return await(_database.run(_database, [sql, values](Db& database) { return database.query(sql, values); }));
}

void LocalOrderFixture::exec(const QString& sql, const QVariantList& values)
{
    await(_database.run(_database, [sql, values](Db& database) { database.exec(sql, values); }));
}

// An absent order gives nullopt rather than a failure, so a test can also assert that nothing was
// stored.
std::optional<SqlRow> LocalOrderFixture::orderRow(const QString& clientUuid)
{
    const QList<SqlRow> found = rows(QStringLiteral("SELECT * FROM local_orders WHERE client_uuid = ?"), {clientUuid});
    return found.isEmpty() ? std::nullopt : std::optional<SqlRow>(found.first());
}

std::optional<SqlRow> LocalOrderFixture::outboxRow(const QString& clientUuid)
{
    const QList<SqlRow> found = rows(QStringLiteral("SELECT * FROM pos_outbox WHERE client_uuid = ?"), {clientUuid});
    return found.isEmpty() ? std::nullopt : std::optional<SqlRow>(found.first());
}

// The row starts with no retries and a creation time of 08:00, two hours before the fixture's
// clock stands.
void LocalOrderFixture::insertOutboxRow(const QString& clientUuid, const QString& actionType,
                                        const QString& payloadJson, const QString& status)
{
    exec(QStringLiteral(
             "INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, retry_count, created_at) "
             "VALUES (?, ?, ?, ?, 0, '2024-03-05T08:00:00.000')"),
         {clientUuid, actionType, payloadJson, status});
}

// The amounts agree with one another: 2 × 100 gives 200, 16 % tax adds 32, and the 232 tendered
// leaves no change. A test that alters one of them has to adjust the rest to keep the order
// coherent.
LocalOrderModel makeOrder(const QString& clientUuid, const QString& createdAt)
{
    LocalOrderModel order;
    order.clientUuid = clientUuid;
    order.dailySeq = 101;
    order.displayOrderId = QStringLiteral("#OFFLINE-1-101");
    order.orderType = QStringLiteral("counter");
    order.orderStatus = QStringLiteral("completed");
    order.paymentStatus = QStringLiteral("paid");
    order.paymentMethod = QStringLiteral("cash");
    order.customerName = QStringLiteral("Walk-In");
    order.customerPhone = QString();
    order.subtotal = 200;
    order.taxAmount = 32;
    order.totalAmount = 232;
    order.amountTendered = 232;
    order.changeDue = 0;
    order.itemsJson = QStringLiteral(R"([{"menu_id":7,"id":7,"name":"Tea","price":100,"quantity":2}])");
    order.paymentsJson = QStringLiteral("[]");
    order.createdAt = createdAt;
    order.updatedAt = createdAt;
    return order;
}

void LocalOrderFixture::store(const LocalOrderModel& order)
{
    await(_repository->saveOrder(order));
}

} // namespace test
