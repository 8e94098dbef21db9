/*
 * Sets up a register that is ready to sell and gives tests short calls for signing in, opening a
 * shift, going offline and reading back what was sent or queued. Construction runs in a fixed
 * order: the printer topology is scripted, the seed is cached, staff are loaded and the cashier
 * signs in. Waiting is tied to the notifiers' changed signal, and the destructor uses the same
 * waiting to let order loads finish.
 */
#include "pos/presentation/screens/shift/till_fixture.h"

#include "core/storage/local_database_service.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "pos/providers/storage_provider.h"
#include "support/await.h"
#include "support/wait_until.h"

namespace test {

namespace {

// The terminal's cashier_printer_id has to match the printer's id, 11 here, for slips to go to the
// capture printer listening on `port`.
Json counterReceiptTopology(quint16 port)
{
    const Json printer = {{"id", 11},
                          {"server_id", 11},
                          {"name", "Counter Receipt"},
                          {"transport", "network"},
                          {"ip_address", "127.0.0.1"},
                          {"port", port},
                          {"paper_width_cols", 48}};
    const Json terminal = {{"cashier_printer_id", 11},
                           {"open_cash_drawer_on_cash", false},
                           {"kitchen_routing_mode", "single"},
                           {"base_kitchen_printer_id", nullptr},
                           {"station_printers", Json::object()}};
    return Json{{"success", true},
                {"data",
                 {{"available_printers", Json::array({printer})},
                  {"prep_stations", Json::array()},
                  {"terminal_config", terminal}}}};
}

} // namespace

TillFixture::TillFixture()
{
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/printers/topology"),
                      {.body = counterReceiptTopology(_cashierPrinter.port())});
    // signIn looks its member up in the loaded staff list, so the caching and loading have to come
    // first.
    cacheSeedBootstrap();
    await(auth().loadStaff());
    signIn(7, bilalPin);
}

TillFixture::~TillFixture()
{
    // read() would create the orders hub just to wait for it, so a test that did not use the hub
    // skips this.
    if (_container.find(ordersProvider) != nullptr) {
        settledOrders();
    }
}

OrdersNotifier& TillFixture::settledOrders()
{
    OrdersNotifier& hub = read(ordersProvider);
    EXPECT_TRUE(waitUntil(&hub, &NotifierBase::changed, [&hub] {
        const OrdersState& state = hub.state();
        return !state.isLoading && !state.isRefreshing && !state.isLoadingDetail;
    }));
    // A reload asked for as the last one ended is still in the database's queue.
    await(read(localDatabaseServiceProvider).run(read(localDatabaseServiceProvider), [](Db&) { return true; }));
    return hub;
}

ShiftNotifier& TillFixture::shifts()
{
    return read(shiftProvider);
}

AuthNotifier& TillFixture::auth()
{
    return read(authProvider);
}

void TillFixture::signIn(qint64 staffId, const QString& pin)
{
    // An id that is not in the list selects nobody; the wait below then fails the test.
    for (const StaffUser& member : auth().state().availableStaff) {
        if (member.id == staffId) {
            auth().selectStaff(member);
        }
    }
    // Digits left from an earlier entry would otherwise become part of this PIN.
    auth().clearPin();
    for (const QChar digit : pin) {
        auth().appendDigit(QString(digit));
    }
    // The last digit sends the PIN by itself.
    ASSERT_TRUE(waitUntil(&auth(), &NotifierBase::changed, [this, staffId] {
        // Comparing the staff id matters when somebody else's session is still there, which must
        // not pass for this sign-in.
        return !auth().state().isLoading && auth().state().session && auth().state().session->staff.id == staffId;
    }));
}

void TillFixture::openShift()
{
    // On failure ASSERT_TRUE returns from this function alone, so a constructor that calls it
    // carries on.
    ASSERT_TRUE(await(shifts().openShift(5000)));
}

void TillFixture::dropLink()
{
    goOffline();
    _monitor.setLinkTypes({QStringLiteral("none")});
}

QList<Json> TillFixture::bodiesTo(const char* method, const char* path) const
{
    QList<Json> bodies;
    for (const RecordedRequest& request : _backend.requestsTo(QString::fromLatin1(method), QString::fromLatin1(path))) {
        bodies.append(request.json());
    }
    return bodies;
}

QStringList TillFixture::queuedActions()
{
    QStringList actions;
    // Ordering by id gives the rows in the order they were inserted.
    for (const SqlRow& row : rows(QStringLiteral("SELECT action_type FROM pos_outbox ORDER BY id"))) {
        actions.append(row.value(QStringLiteral("action_type")).toString());
    }
    return actions;
}

} // namespace test
