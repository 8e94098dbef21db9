#include "pos/providers/session_fixture.h"

#include "core/api/api_client.h"
#include "core/models/cash_drop_result.h"
#include "core/models/create_order_payload.h"
#include "core/storage/local_database_service.h"
#include "engine/while_alive.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/startup_objects.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/order_repository.h"
#include "pos/services/outbox_sync_service.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString batchPath = QStringLiteral("/orders/sync");

// The client keys of every order in the batches the back end received, in
// arrival order: a key listed twice was sent twice.
QStringList syncedKeys(const test::FakeBackend& backend)
{
    QStringList keys;
    for (const test::RecordedRequest& request : backend.requestsTo(QStringLiteral("POST"), batchPath)) {
        const Json body = request.json();
        for (const Json& order : body.at("orders")) {
            keys.append(QString::fromStdString(order.at("client_uuid").get<std::string>()));
        }
    }
    return keys;
}

QCoro::Task<> firstLoadOf(PrinterTopologyNotifier& topology)
{
    co_await topology.firstLoad();
}

// The register at work when its holders must go: pairing with another
// restaurant and "Sign Out / Switch Restaurant" rebuild everything built on
// the API client, and quitting ends everything, whatever is under way. What
// was written locally stays, nothing reaches the back end twice, and nothing
// resumes into a holder that is gone (a crash, or a report of the sanitizers).
class BusyHolders : public test::SessionFixture {
protected:
    BusyHolders()
    {
        const Json printer{{"id", 1},
                           {"server_id", 1},
                           {"name", "Counter Receipt"},
                           {"transport", "network"},
                           {"ip_address", "127.0.0.1"},
                           {"port", _printer.port()},
                           {"paper_width_cols", 48}};
        _backend.setReply(QStringLiteral("GET"), QStringLiteral("/printers/topology"),
                          test::jsonReply(200,
                                          Json{{"success", true},
                                               {"data",
                                                Json{{"available_printers", Json::array({printer})},
                                                     {"prep_stations", Json::array()},
                                                     {"terminal_config", Json{{"cashier_printer_id", 1}}}}}}));
    }

    // App's own container, bound as start-up binds it, to be torn down as App is.
    std::unique_ptr<ProviderContainer> startRegister()
    {
        auto register_ = std::make_unique<ProviderContainer>();
        StartupObjects{*_preferences, _credentials, *_config, *_sealer}.bindInto(*register_);
        register_->overrideWithValue(clockProvider, static_cast<Clock&>(_clock));
        register_->overrideWithValue(connectivityClientProvider, _connectivityClient);
        return register_;
    }

    static CreateOrderPayload sale(const QString& clientUuid)
    {
        CreateOrderPayload payload;
        payload.cart = Json::array({Json{{"id", 101},
                                         {"line_id", "101_1741496650123456"},
                                         {"name", "Chicken Karahi"},
                                         {"price", 1200},
                                         {"quantity", 1}}});
        payload.orderType = QStringLiteral("counter");
        payload.paymentMethod = QStringLiteral("cash");
        payload.amountTendered = 1500;
        payload.clientUuid = clientUuid;
        payload.staffId = 7;
        return payload;
    }

    // Sales made while the back end could not be reached: each waits in the
    // outbox as "order_create".
    QStringList sellOffline(ProviderContainer& container, int count)
    {
        goOffline();
        QStringList keys;
        for (int index = 1; index <= count; ++index) {
            keys.append(QStringLiteral("offline_sale_%1").arg(index));
            test::await(container.read(orderRepositoryProvider).submitOrder(sale(keys.last())));
        }
        goOnline();
        return keys;
    }

    // A cash-drop voucher for the counter printer, once the printers are
    // known; it waits in the printer's queue until the clock passes the
    // queue's pause.
    static QCoro::Task<PrintDispatchResult> printVoucher(ProviderContainer& container)
    {
        test::await(firstLoadOf(container.read(printerTopologyProvider)));
        return printVoucherNow(container);
    }

    // The same voucher, asked for at once, whether the printers are known yet or not.
    static QCoro::Task<PrintDispatchResult> printVoucherNow(ProviderContainer& container)
    {
        CashDropPrintJob voucher{CashDropResult{.success = true, .message = {}, .cashDropId = 5, .newExpectedCash = 0},
                                 QStringLiteral("Bilal Ahmed"), QStringLiteral("paid_in"), 500,
                                 QStringLiteral("Float top-up")};
        return container.read(printerOrderDispatcherProvider).print(std::move(voucher));
    }

    QList<SqlRow> outboxRows(LocalDatabaseService& database)
    {
        return test::await(database.run(database, [](Db& db) {
            return db.query(QStringLiteral("SELECT client_uuid, status FROM pos_outbox ORDER BY id"));
        }));
    }

    test::CapturePrinter _printer;
};

} // namespace

TEST_F(BusyHolders, RebuiltDuringADrainARefreshASearchAPrintAndASaleLoseNothingSendNothingTwiceAndWorkAfter)
{
    const QStringList queued = sellOffline(_container, 200);
    const auto batchAnswer = _backend.holdNext(QStringLiteral("POST"), batchPath);
    const auto catalogueAnswer = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/catalog"));
    const auto searchAnswer = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/customers"));

    // The drain starts on its own: online, with work waiting. The back end
    // takes its batch and has not answered when the holders go.
    read(outboxSyncServiceProvider);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), batchPath, 1));
    read(catalogProvider);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("GET"), QStringLiteral("/catalog"), 1));
    auto search = read(customerProvider).searchCustomers(QStringLiteral("Imran"));
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("GET"), QStringLiteral("/customers"), 1));
    auto print = printVoucher(_container);
    // The sale's one transaction is with the database when the holders go.
    auto saleAtRebuild = read(orderRepositoryProvider).submitOrder(sale(QStringLiteral("sale_at_rebuild")));

    _container.invalidate(apiClientProvider);

    EXPECT_THROW(test::await(std::move(saleAtRebuild)), OwnerGone);
    EXPECT_THROW(test::await(std::move(search)), OwnerGone);
    _clock.advance(PrinterOrderDispatcher::queueDelay);
    EXPECT_TRUE(test::await(std::move(print)).isSuccess());

    OutboxSyncService& drain = read(outboxSyncServiceProvider);
    ASSERT_TRUE(test::waitUntil(&drain, &NotifierBase::changed, [&drain] {
        return drain.state().lastSyncTime.has_value() && !drain.state().isSyncing;
    }));
    QStringList expected = queued;
    expected.append(QStringLiteral("sale_at_rebuild"));
    EXPECT_EQ(syncedKeys(_backend), expected);
    QStringList unsent;
    for (const SqlRow& row : outboxRows(read(localDatabaseServiceProvider))) {
        const QString status = row.value(QStringLiteral("status")).toString();
        if (status != QLatin1String("synced") && status != QLatin1String("syncing")) {
            unsent.append(row.value(QStringLiteral("client_uuid")).toString());
        }
    }
    EXPECT_EQ(unsent, QStringList());

    CatalogNotifier& catalogue = read(catalogProvider);
    EXPECT_TRUE(test::waitUntil(&catalogue, &NotifierBase::changed,
                                [&catalogue] { return !catalogue.state().menus.isEmpty(); }));
    CustomerNotifier& customers = read(customerProvider);
    test::await(customers.searchCustomers(QStringLiteral("Imran")));
    EXPECT_FALSE(customers.state().searchResults.isEmpty());
    auto secondPrint = printVoucher(_container);
    test::runPostedEvents();
    _clock.advance(PrinterOrderDispatcher::queueDelay);
    EXPECT_TRUE(test::await(std::move(secondPrint)).isSuccess());
    EXPECT_TRUE(
        test::waitUntil(&_printer, &test::CapturePrinter::jobFinished, [this] { return _printer.jobs().size() == 2; }));
}

TEST_F(BusyHolders, QuitWhileBusyKeepsEverySaleWrittenAndLeavesNothingWaiting)
{
    auto register_ = startRegister();
    const QStringList queued = sellOffline(*register_, 20);
    const auto batchAnswer = _backend.holdNext(QStringLiteral("POST"), batchPath);
    const auto catalogueAnswer = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/catalog"));

    register_->read(outboxSyncServiceProvider);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), batchPath, 1));
    register_->read(catalogProvider);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("GET"), QStringLiteral("/catalog"), 1));
    auto search = register_->read(customerProvider).searchCustomers(QStringLiteral("Imran"));
    auto print = printVoucher(*register_);
    auto saleAtQuit = register_->read(orderRepositoryProvider).submitOrder(sale(QStringLiteral("sale_at_quit")));

    register_.reset();

    // Nothing of the register is left to resume into; every wait has ended.
    _clock.advance(1min);
    EXPECT_THROW(test::await(std::move(saleAtQuit)), OwnerGone);
    EXPECT_THROW(test::await(std::move(search)), OwnerGone);
    EXPECT_THROW(test::await(std::move(print)), OwnerGone);
    test::runPostedEvents();

    LocalDatabaseService reopened(databaseOpenSteps());
    QStringList kept;
    for (const SqlRow& row : outboxRows(reopened)) {
        kept.append(row.value(QStringLiteral("client_uuid")).toString());
    }
    QStringList expected = queued;
    expected.append(QStringLiteral("sale_at_quit"));
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(_printer.jobs().size(), 0);
}

TEST_F(BusyHolders, QuitWhileAPrintWaitsForThePrintersEndsThePrint)
{
    auto register_ = startRegister();
    const auto topologyAnswer = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/printers/topology"));
    auto print = printVoucherNow(*register_);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("GET"), QStringLiteral("/printers/topology"), 1));

    register_.reset();

    test::runPostedEvents();
    EXPECT_THROW(test::await(std::move(print)), OwnerGone);
    EXPECT_EQ(_printer.jobs().size(), 0);
}
