// Rings up the till's work for as long as it lives, the way the counter does
// while the back end cannot be reached: cash and house-credit sales, voids,
// cash drops and credit settlements, so a test can kill it at any instant.
// Usage: local_order_crash_writer <XDG data home>
// It prints "ready" once its first action is committed.

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/uuid_generator.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/customer_repository.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/outbox_repository.h"

#include <QCoreApplication>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// The customers whose house credit the writer moves; cached with no debt.
constexpr qint64 firstCustomerId = 1;
// Also the divisor that spreads actions over the customers: an even number goes to id 1, an odd
// one to id 2.
constexpr qint64 customerCount = 2;
constexpr double openingFloat = 5000;

// Every call fails as a connection refused, at once.
class UnreachableBackEnd : public ApiClient {
public:
    QCoro::Task<Json> send(ApiRequest) override
    {
        HttpFailure failure;
        failure.kind = HttpFailureKind::connectionFailed;
        throw ApiException::fromHttpError(failure);
        // Never reached, but it makes the function a coroutine, so the exception is kept in the
        // task and surfaces where the caller awaits it instead of leaving the plain call.
        co_return Json();
    }
};

// Builds the same cart each time, 27.80 before tax and 32.248 with 16 % before any rounding. Only
// a khata sale names a customer: action 1 charges customer 2 and action 6 charges customer 1.
CreateOrderPayload sale(const QString& tender, int number)
{
    CreateOrderPayload payload;
    // Two lines whose taxed total has cents: 2 × 12.35 + 3.10 at 16 %.
    payload.cart = Json::parse(R"([{"menu_id":7,"id":7,"name":"Tea","price":12.35,"quantity":2},
                                   {"menu_id":8,"id":8,"name":"Rusk","price":3.10,"quantity":1}])");
    payload.orderType = QStringLiteral("counter");
    payload.paymentMethod = tender;
    payload.customer = Json::object();
    if (tender == QLatin1String("khata")) {
        payload.customer = Json{{"id", firstCustomerId + number % customerCount}, {"name", "Regular"}};
    }
    // A new id for each sale; the void action later finds the order by it, and the test pairs
    // orders with outbox rows through it.
    payload.clientUuid = UuidGenerator::v4();
    return payload;
}

// The register with its stores over the application folder's database.
class Till {
public:
    // Only the shift store can be built here, since it needs no configuration; the stores that do
    // are built in prepare(), which has to finish before act() is called.
    Till()
    {
        _sealer = PinSealer::fromKeyFile();
        _shifts = std::make_unique<LocalShiftRepository>(_database, *_sealer, _clock);
    }

    // An open shift, the tax and the customers, once per database file.
    QCoro::Task<> prepare()
    {
        // The order matters: the configuration reads the opened preferences, and the repositories
        // below take references to the configuration and to each other.
        _preferences = co_await PreferencesStore::open(_preferencesBackend);
        _config = co_await TerminalConfigService::create(*_preferences, _credentials);
        _localOrders = std::make_unique<LocalOrderRepository>(_database, *_sealer, _clock, *_config);
        _orders = std::make_unique<OrderRepository>(_api, *_config, _database, *_localOrders, *_shifts, _settings,
                                                    *_sealer, _clock);
        _customerCalls = std::make_unique<CustomerRepository>(_api, _database, _customers, _clock);
        const Json bootstrap{{"tax", {{"is_tax_enabled", true}, {"cash_tax_rate", 16}}}};
        co_await _settings.cacheBootstrap(bootstrap);
        // A later writer finds the shift opened by the first one and keeps it, so the opening
        // float enters the drawer once.
        if (!co_await _shifts->getActiveShift()) {
            const QString openedAt = _clock.now().toString(Qt::ISODateWithMs);
            const QString shiftUuid = QStringLiteral("shift_uuid_1");
            const QString cashier = QStringLiteral("Bilal Ahmed");
            co_await _shifts->openShiftLocally(openedAt, shiftUuid, 7, cashier, openingFloat);
        }
        QList<CustomerModel> customers;
        for (qint64 id = firstCustomerId; id < firstCustomerId + customerCount; ++id) {
            // The new model carries no debt, so it is made only for a customer missing from the
            // cache; one cached by an earlier writer keeps the balance it has run up.
            if (!co_await _customers.getCustomerById(id)) {
                CustomerModel customer;
                customer.id = id;
                customer.name = QStringLiteral("Regular %1").arg(id);
                customer.tabEnabled = true;
                customer.creditLimit = 1'000'000;
                customers.append(customer);
            }
        }
        co_await _customers.cacheCustomers(customers);
    }

    // One action of the till, chosen by its number.
    QCoro::Task<> act(int number)
    {
        // Five actions make a cycle: 0 cash sale, 1 credit sale, 2 void, 3 cash drop, 4
        // settlement, then 5 is a cash sale again.
        switch (number % 5) {
        case 0:
        case 1: {
            const CreateOrderPayload payload =
                sale(number % 5 == 0 ? QStringLiteral("cash") : QStringLiteral("khata"), number);
            // The list lives in memory, so a writer voids only sales it made itself, not those of
            // an earlier process.
            _sales.append(payload.clientUuid);
            co_await _orders->submitOrder(payload);
            co_return;
        }
        case 2:
            co_await _voidEarlierSale(number);
            co_return;
        case 3:
            co_await _dropCash(number);
            co_return;
        default:
            co_await _settleCredit(number);
            co_return;
        }
    }

private:
    QCoro::Task<> _voidEarlierSale(int number)
    {
        // Also keeps the remainder below from dividing by zero.
        if (_sales.isEmpty()) {
            co_return;
        }
        OrderVoidPayload payload;
        payload.reasonNote = QStringLiteral("Wrong table");
        payload.reasonCode = QStringLiteral("mistake");
        payload.pin = QStringLiteral("1234");
        // Action 2 sees two sales and picks index 0, the cash sale; action 7 sees four and picks
        // index 3, a credit sale. An index can come up again: action 12 sees six and picks 0 once
        // more.
        co_await _orders->voidOrder(payload, _sales.at(number % _sales.size()));
    }

    QCoro::Task<> _dropCash(int number)
    {
        // Drops come at 3, 8, 13 and so on, so they alternate between 10.15 paid out and 25.40
        // paid in.
        const bool isPaidIn = number % 2 == 0;
        const QString type = isPaidIn ? QStringLiteral("paid_in") : QStringLiteral("paid_out");
        const double amount = isPaidIn ? 25.40 : 10.15;
        const Json payload{{"type", type.toStdString()}, {"amount", amount}, {"reason_notes", "Float"}};
        // The type and amount go in twice, as arguments and inside the queued payload; they must
        // agree, because the test recomputes the drawer from the payload.
        co_await _shifts->recordCashDropQueued(type, amount,
                                               OutboxEntry{QStringLiteral("cash_drop"), UuidGenerator::v4(), payload});
    }

    QCoro::Task<> _settleCredit(int number)
    {
        KhataSettlePayload payload;
        payload.amount = 7.25;
        // The same parity picks tender and customer: action 4 settles customer 1 in cash, action 9
        // customer 2 by card. Only the cash settlements count towards the drawer.
        payload.paymentMethod = number % 2 == 0 ? QStringLiteral("cash") : QStringLiteral("card");
        co_await _customerCalls->settleDebt(firstCustomerId + number % customerCount, payload);
    }

    // Declared first so that it is destroyed last; the stores below hold on to it.
    LocalDatabaseService _database{databaseOpenSteps()};
    SystemClock _clock;
    InMemoryPreferencesBackend _preferencesBackend{Json{{"pos_location_id", 1}, {"pos_terminal_id", "1"}}};
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PinSealer> _sealer;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    UnreachableBackEnd _api;
    std::unique_ptr<LocalOrderRepository> _localOrders;
    std::unique_ptr<LocalShiftRepository> _shifts;
    LocalCustomerRepository _customers{_database, _clock};
    LocalSettingsRepository _settings{_database};
    std::unique_ptr<OrderRepository> _orders;
    std::unique_ptr<CustomerRepository> _customerCalls;
    QList<QString> _sales;
};

// Holds the till by reference across every suspension, so the till must outlive the coroutine.
QCoro::Task<> actForever(Till& till)
{
    co_await till.prepare();
    for (int number = 0;; ++number) {
        co_await till.act(number);
        if (number == 0) {
            std::fputs("ready\n", stdout);
            // Output to a pipe is buffered, so without the flush the test would go on waiting for
            // a line already written.
            std::fflush(stdout);
        }
    }
}

QCoro::Task<> actOrExit(Till& till)
{
    try {
        co_await actForever(till);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "local_order_crash_writer: %s\n", error.what());
        // Ends the process at once; otherwise the event loop would keep running with no work left,
        // and the test would learn of the error only by timing out.
        std::exit(EXIT_FAILURE);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: local_order_crash_writer <XDG data home>\n", stderr);
        return EXIT_FAILURE;
    }
    // Set before the till exists, as the database location is derived from it together with the
    // two application names below.
    qputenv("XDG_DATA_HOME", argv[1]);
    QCoreApplication application(argc, argv);
    // The same application folder as the test program's.
    QCoreApplication::setOrganizationName(QStringLiteral("KestroTests"));
    QCoreApplication::setApplicationName(QStringLiteral("kestro_pos_tests"));

    Till till;
    // The task runs on in the event loop started by exec(); the till stays in this frame, which
    // lasts as long as that loop.
    runDetached(actOrExit(till), QStringLiteral("local_order_crash_writer"));
    return QCoreApplication::exec();
}
