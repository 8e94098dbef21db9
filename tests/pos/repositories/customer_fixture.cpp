/*
 * Prepares the state a customer test starts from and reads back what the code under test left
 * behind. Rows are written and fetched as plain SQL on the fixture's own database, so a test can
 * check a table without going through the repository it is testing. SetUp assembles the paired
 * terminal step by step: credentials and preferences first, then the configuration, the HTTP
 * client, the shift store and the customer repository, and last an open shift with 5000 in the
 * drawer.
 */
#include "pos/repositories/customer_fixture.h"

#include "core/config/app_env.h"
#include "support/await.h"

namespace test {

QList<SqlRow> CustomerStoreFixture::rows(const QString& sql, const QVariantList& values)
{
    // The lambda copies the SQL and its values, so the work holds no reference to the caller's
    // arguments, and await turns the asynchronous run into a plain return value.
    return await(_database.run(_database, [sql, values](Db& database) { return database.query(sql, values); }));
}

void CustomerStoreFixture::exec(const QString& sql, const QVariantList& values)
{
    await(_database.run(_database, [sql, values](Db& database) { database.exec(sql, values); }));
}

std::optional<SqlRow> CustomerStoreFixture::customerRow(qint64 id)
{
    const QList<SqlRow> found = rows(QStringLiteral("SELECT * FROM cached_customers WHERE id = ?"), {id});
    return found.isEmpty() ? std::nullopt : std::optional<SqlRow>(found.first());
}

Json CustomerStoreFixture::dataJson(qint64 id)
{
    const std::optional<SqlRow> row = customerRow(id);
    // A customer without a row gives a null Json, which a test can tell from an empty object.
    return row ? Json::parse(row->value(QStringLiteral("data_json")).toString().toStdString()) : Json();
}

CustomerModel CustomerStoreFixture::customer(qint64 id, const QString& name, double balance, double creditLimit,
                                             const QString& telephone)
{
    CustomerModel model;
    model.id = id;
    model.name = name;
    model.telephone = telephone;
    model.tabEnabled = true;
    model.creditLimit = creditLimit;
    model.currentTabBalance = balance;
    return model;
}

void CustomerStoreFixture::insertCreditSale(const CreditSale& sale)
{
    // An empty optional is passed as an invalid QVariant, not as 0 or an empty text, so an id that
    // is not known cannot be mistaken for a real one.
    const auto nullable = [](const auto& value) { return value ? QVariant(*value) : QVariant(); };
    // The subtotal is derived: total 1160 with tax 160 stores 1000. The customer's balance is not
    // touched, so a test has to move it separately.
    exec(QStringLiteral(
             "INSERT INTO local_orders (client_uuid, server_order_id, daily_seq, display_order_id, order_type, "
             "order_status, payment_status, payment_method, customer_id, customer_client_uuid, subtotal, tax_amount, "
             "discount_amount, total_amount, items_json, created_at, updated_at) "
             "VALUES (?, ?, 101, ?, 'collection', 'completed', ?, 'khata', ?, ?, ?, ?, 0, ?, ?, ?, ?)"),
         {sale.clientUuid, nullable(sale.serverOrderId), sale.displayOrderId, sale.paymentStatus,
          nullable(sale.customerId), nullable(sale.customerClientUuid), sale.total - sale.tax, sale.tax, sale.total,
          sale.itemsJson, sale.createdAt, sale.createdAt});
}

void CustomerStoreFixture::insertOutboxRow(const QString& clientUuid, const QString& actionType,
                                           const QString& payloadJson, const QString& createdAt, const QString& status)
{
    exec(QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, created_at) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {clientUuid, actionType, payloadJson, status, createdAt});
}

Json CustomerRepositoryFixture::pairedTerminal()
{
    return Json{{"pos_tenant_id", 12},
                {"pos_tenant_subdomain", "karahicorner"},
                {"pos_tenant_host", (QStringLiteral("karahicorner.") + AppEnv::baseDomain()).toStdString()},
                {"pos_location_id", 1},
                {"pos_terminal_id", "1"},
                {"pos_staff_id", 7}};
}

void CustomerRepositoryFixture::SetUp()
{
    await(_credentials.write(QStringLiteral("pos_device_token"), QStringLiteral("dvt_karahicorner_7f3a91c2")));
    _preferences = await(PreferencesStore::open(_preferencesBackend));
    _config = await(TerminalConfigService::create(*_preferences, _credentials));
    // The fake back end supplies its own address, so it is stored here and is not among the
    // pairedTerminal() values.
    await(_preferences->setString(QStringLiteral("pos_server_url"), _backend.apiBaseUrl()));
    _api = std::make_unique<NetworkApiClient>(*_config);
    _sealer = await(PinSealer::fromCredentialStore(_credentials));
    _shifts = std::make_unique<LocalShiftRepository>(_database, *_sealer, _clock);
    _repository = std::make_unique<CustomerRepository>(*_api, _database, _customers, _clock);
    // The user id matches pos_staff_id, and 5000 is the figure drawerCash() starts from.
    await(_shifts->openShiftLocally(QStringLiteral("2025-03-09T09:00:00.000"), QStringLiteral("shift_test"), 7,
                                    QStringLiteral("Bilal Ahmed"), 5000));
}

double CustomerRepositoryFixture::drawerCash()
{
    // With no open shift, value(0) yields a default-constructed row, so the figure reads as 0.
    return rows(QStringLiteral("SELECT current_cash FROM local_shifts WHERE status = 'open'"))
        .value(0)
        .value(QStringLiteral("current_cash"))
        .toDouble();
}

QList<SqlRow> CustomerRepositoryFixture::outboxRows()
{
    // The order of insertion lets a test pick queued rows by index.
    return rows(QStringLiteral("SELECT * FROM pos_outbox ORDER BY id"));
}

} // namespace test
