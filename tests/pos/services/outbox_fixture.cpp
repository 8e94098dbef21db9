/*
 * Builds the world the outbox tests run in: real local stores and HTTP client, joined to a fake
 * back end through a loopback URL held in the preferences. The constructor awaits the asynchronous
 * parts in dependency order; after that the helpers seed shifts, orders and outbox rows, and read
 * them back. The stores, the retry holds and the services share one manual clock, so retry waits
 * pass only when a test moves it. The helpers block on each task through await, so a test reads as
 * plain sequential steps.
 */
#include "pos/services/outbox_fixture.h"

#include "core/models/shift_summary.h"
#include "support/await.h"
#include "support/loopback.h"
#include "support/wait_until.h"

#include <algorithm>

namespace test {

// The order matters: the configuration needs the preferences, the stores need the sealer, and the
// sender dereferences nearly everything built before it.
OutboxFixture::OutboxFixture()
{
    _preferences = await(PreferencesStore::open(_preferencesBackend));
    _config = await(TerminalConfigService::create(*_preferences, _credentials));
    pointApiAt(_backend.port());
    _sealer = await(PinSealer::fromCredentialStore(_credentials));
    _localOrders = std::make_unique<LocalOrderRepository>(_database, *_sealer, _clock, *_config);
    _localShifts = std::make_unique<LocalShiftRepository>(_database, *_sealer, _clock);
    // The short receive limit lets a test make a reply late without a long wait: one delayed by
    // 1500 ms misses the 400 ms allowed here.
    _api = std::make_unique<NetworkApiClient>(
        *_config,
        ApiClientTimeouts{.connect = std::chrono::milliseconds(2000), .receive = std::chrono::milliseconds(400)});
    _connectivity = std::make_unique<ConnectivityStatusNotifier>(_connectivityClient);
    _sender = std::make_unique<OutboxActionSender>(_senderOwner, _outbox, *_api, *_localOrders, *_localShifts,
                                                   _localCustomers, *_sealer, _holds);
    // Cached tax rates give local totals something to work from: a cash sale of 200 comes to 232
    // at 16 %.
    await(_settings.cacheBootstrap(
        Json{{"tenant_id", 12}, {"tax", {{"is_tax_enabled", true}, {"cash_tax_rate", 16}, {"card_tax_rate", 5}}}}));
}

OutboxFixture::~OutboxFixture() = default;

// Each service gets the fixture's own stores, so one made later finds the rows an earlier one
// left. It has to be destroyed before the fixture.
std::unique_ptr<OutboxSyncService> OutboxFixture::makeService()
{
    return std::make_unique<OutboxSyncService>(_outbox, *_api, *_localOrders, *_localShifts, _localCustomers, *_sealer,
                                               *_connectivity, _clock);
}

bool OutboxFixture::settlesWithPending(OutboxSyncService& service, int pendingCount)
{
    // A service that has not synced yet is idle too, and its count may already match, so a sync
    // time is also required.
    return waitUntil(&service, &NotifierBase::changed, [&service, pendingCount] {
        const OutboxSyncState& state = service.state();
        return !state.isSyncing && state.lastSyncTime.has_value() && state.pendingCount == pendingCount;
    });
}

void OutboxFixture::queue(const QString& actionType, const QString& clientUuid, Json payload)
{
    await(_outbox.enqueue(actionType, clientUuid, _sealer->sealPins(std::move(payload))));
}

OutboxItem OutboxFixture::item(const QString& clientUuid)
{
    const std::optional<OutboxItem> row = await(_outbox.getItem(clientUuid));
    if (!row) {
        // Records a failure without stopping the test; the caller goes on with a default row, so
        // later checks may fail as well.
        ADD_FAILURE() << "no outbox row " << clientUuid.toStdString();
        return {};
    }
    return *row;
}

QList<OutboxItem> OutboxFixture::items()
{
    QList<OutboxItem> all = await(_outbox.getAllRecentItems());
    // The repository lists the newest first; reversed, items().last() is the row queued most
    // recently.
    std::reverse(all.begin(), all.end());
    return all;
}

void OutboxFixture::setFailures(const QString& clientUuid, int retryCount, const QDateTime& lastAttemptAt)
{
    // Bound by position, so the order must follow the placeholders: status is fixed in the SQL,
    // then count, time and key.
    const QVariantList values{retryCount, lastAttemptAt.toString(Qt::ISODateWithMs), clientUuid};
    await(_database.run(_database, [values](Db& database) {
        database.exec(QStringLiteral("UPDATE pos_outbox SET status = 'failed', retry_count = ?, last_attempt_at = ? "
                                     "WHERE client_uuid = ?"),
                      values);
    }));
}

QList<SqlRow> OutboxFixture::rows(const QString& sql, const QVariantList& values)
{
    return await(_database.run(_database, [sql, values](Db& database) { return database.query(sql, values); }));
}

// Opens the shift at the back end first, because its reply holds the id that the local row is then
// tied to. Both sides start from the same float of 5000 and user 7, so their expected cash can be
// compared.
qint64 OutboxFixture::openServerShift(const QString& shiftUuid)
{
    const Json reply = await(_api->post(QStringLiteral("/shifts"), Json{{"opening_float", 5000.0}, {"user_id", 7}}));
    const qint64 serverShiftId = reply.at("data").at("shift").at("id").get<qint64>();
    await(_localShifts->openShiftLocally(_clock.now().toString(Qt::ISODateWithMs), shiftUuid, 7,
                                         QStringLiteral("Bilal Ahmed"), 5000));
    await(_localShifts->reconcileServerShiftId(shiftUuid, serverShiftId));
    return serverShiftId;
}

ShiftSummary OutboxFixture::openLocalShift(const QString& shiftUuid)
{
    return await(_localShifts->openShiftLocally(_clock.now().toString(Qt::ISODateWithMs), shiftUuid, 7,
                                                QStringLiteral("Bilal Ahmed"), 5000));
}

void OutboxFixture::storeOfflineOrder(const QString& clientUuid, Json cartLines)
{
    LocalOrderModel order;
    order.clientUuid = clientUuid;
    order.paymentStatus = QStringLiteral("paid");
    order.orderStatus = QStringLiteral("completed");
    order.itemsJson = QString::fromStdString(cartLines.dump());
    order.createdAt = _clock.now().toString(Qt::ISODateWithMs);
    order.updatedAt = order.createdAt;
    // The payload passed along with the order is what queues its creation; createServerOrder saves
    // without one.
    await(_localOrders->saveOrder(order, orderPayload(clientUuid, cartLines)));
}

qint64 OutboxFixture::createServerOrder(const QString& clientUuid, const QString& tender)
{
    Json lines = cart(101, 100, 2);
    lines.push_back(cart(301, 50, 1).at(0));
    Json body = orderPayload(clientUuid, lines);
    body["payment_method"] = tender.toStdString();
    const Json reply = await(_api->post(QStringLiteral("/orders"), body));
    const qint64 orderId = reply.at("data").at("order_id").get<qint64>();
    // The order is read back so that the local copy holds the back end's own lines, with their
    // ids, instead of the cart sent.
    const Json detail = await(_api->get(QStringLiteral("/orders/%1").arg(orderId)));
    LocalOrderModel order;
    order.clientUuid = clientUuid;
    order.serverOrderId = orderId;
    order.displayOrderId = QStringLiteral("#%1").arg(orderId);
    order.orderStatus =
        tender == QLatin1String("paylater") ? QStringLiteral("in_kitchen") : QStringLiteral("completed");
    order.paymentStatus = tender == QLatin1String("paylater") ? QStringLiteral("unpaid") : QStringLiteral("paid");
    order.paymentMethod = tender;
    // Worked from the cart above: 2 x 100 + 1 x 50 = 250, 16 % tax is 40, together 290.
    order.subtotal = 250;
    order.taxAmount = 40;
    order.totalAmount = 290;
    order.itemsJson = QString::fromStdString(detail.at("data").at("cart").dump());
    order.createdAt = _clock.now().toString(Qt::ISODateWithMs);
    order.updatedAt = order.createdAt;
    order.syncStatus = QStringLiteral("synced");
    await(_localOrders->saveOrder(order));
    return orderId;
}

// Only the preference changes; the existing client is kept, so a test can cut off the back end and
// bring it back midway.
void OutboxFixture::pointApiAt(quint16 port)
{
    await(_preferences->setString(QStringLiteral("pos_server_url"), loopbackApiUrl(port)));
}

QStringList OutboxFixture::actionRequests() const
{
    QStringList requests;
    const QString prefix = QStringLiteral("/api/pos/v1");
    for (const RecordedRequest& request : _backend.requests()) {
        // Only the list path itself is skipped: a GET of a single order, such as /orders/5, stays
        // in the result.
        if (request.method == QLatin1String("GET") && request.path == prefix + QStringLiteral("/orders")) {
            continue;
        }
        requests.append(request.method + u' ' + request.path.mid(prefix.size()));
    }
    return requests;
}

void OutboxFixture::passRetryWait()
{
    _clock.advanceMs(61'000);
}

// Returns an array of one line, so a larger cart is made by pushing .at(0) of another call. The
// line id depends on the menu id alone: two calls for 101 give the same id.
Json OutboxFixture::cart(qint64 menuId, double price, qint64 quantity)
{
    return Json::array({Json{{"line_id", QStringLiteral("%1_1741496650123456").arg(menuId).toStdString()},
                             {"menu_id", menuId},
                             {"id", menuId},
                             {"name", QStringLiteral("Item %1").arg(menuId).toStdString()},
                             {"price", price},
                             {"quantity", quantity},
                             {"comment", nullptr},
                             {"is_fired", false},
                             {"order_batch_id", nullptr},
                             {"batch_number", nullptr},
                             {"is_custom", false},
                             {"selected_options", Json::array()}}});
}

// The payment is a fixed 300 in cash whatever the cart, enough for the 290 of createServerOrder; a
// caller wanting another tender overwrites payment_method.
Json OutboxFixture::orderPayload(const QString& clientUuid, const Json& cartLines)
{
    return Json{{"cart", cartLines},
                {"order_type", "counter"},
                {"payment_method", "cash"},
                {"payments", Json::array({Json{{"method", "cash"}, {"amount", 300.0}}})},
                {"customer", Json{{"staff_id", 7}}},
                {"client_uuid", clientUuid.toStdString()},
                {"staff_id", 7}};
}

} // namespace test
