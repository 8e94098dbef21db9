/*
 * Drives a till's sales, refunds, voids and shift changes through the real repositories, with the
 * back end reachable or not, so that tests can compare what the till did with what the back end
 * holds. A sale returns the order's client key, and the lookups turn that key into the server's id
 * once there is one. Steps that end a shift or read the drawer act on whichever local shift is
 * active, so one must be open first. Times and keys both come from the shared test clock.
 */
#include "pos/services/offline_till_fixture.h"

#include "core/constants/outbox_actions.h"
#include "core/models/checkout_result.h"
#include "core/models/close_shift_payload.h"
#include "core/models/create_order_payload.h"
#include "core/models/order_refund_payload.h"
#include "core/models/order_void_payload.h"
#include "core/models/shift_summary.h"
#include "support/await.h"
#include "support/loopback.h"

namespace test {

namespace {

const Json imran{{"id", 501}, {"name", "Imran Qureshi"}, {"telephone", "03001234567"}};

} // namespace

// The repository is wired to objects held by the base class, which are built before _orders and
// destroyed after it.
OfflineTillFixture::OfflineTillFixture()
    : _orders(*_api, *_config, _database, *_localOrders, *_localShifts, _settings, *_sealer, _clock)
{
}

void OfflineTillFixture::goOffline()
{
    // The monitor sees no link, and a call made regardless finds a closed port, so both ways of
    // noticing the loss agree.
    _monitor.setLinkTypes({QStringLiteral("none")});
    pointApiAt(closedPort());
    _backend.clearRequests();
}

QString OfflineTillFixture::nextKey(const QString& prefix)
{
    // The clock moves before it is read, so two calls in a row differ even with the same prefix.
    // Whatever the caller reads from the clock afterwards is a minute later too.
    _clock.advanceMs(60'000);
    return prefix + QString::number(_clock.now().toMSecsSinceEpoch());
}

QString OfflineTillFixture::sell(const QString& tender)
{
    CreateOrderPayload sale;
    sale.cart = cart(101, 100, 2);
    sale.orderType = QStringLiteral("dinein");
    sale.paymentMethod = tender;
    // Two units of 100 with 16 % tax come to 232, which 300 covers.
    sale.amountTendered = tender == QLatin1String("cash") ? 300 : 0;
    sale.clientUuid = nextKey(QStringLiteral("pos_"));
    sale.staffId = 7;
    const CheckoutResult result = await(_orders.submitOrder(sale));
    // An order id of 0 means the server has not numbered the order, so this helper fits only a
    // till that is offline.
    EXPECT_EQ(result.orderId, 0);
    return sale.clientUuid;
}

void OfflineTillFixture::endShiftOffline(const QString& closing)
{
    // Read before a branch below ends the shift. A shift must be active, since the result is
    // dereferenced.
    const qint64 rowKey = await(_localShifts->getActiveShift())->localRowId.value_or(0);
    if (closing == OutboxActions::shiftClose) {
        CloseShiftPayload count;
        count.countedCash = 5300;
        Json request = count.toJson();
        // Taken once, before nextKey() moves the clock, so the queued request and the local record
        // carry the same closing time.
        const QString closedAt = _clock.now().toString(Qt::ISODateWithMs);
        request["closed_at"] = closedAt.toStdString();
        await(_localShifts->closeShiftQueued(
            closedAt, Json::object(), 5300,
            {OutboxActions::shiftClose, nextKey(QStringLiteral("close_")), std::move(request)}));
    } else if (closing == OutboxActions::shiftCloseWaste) {
        await(_localShifts->closeWasteLocally(true, managerPin, QStringLiteral("End of Day Store Closeout"), rowKey,
                                              nextKey(QStringLiteral("waste_"))));
    } else {
        await(
            _localShifts->handoverShiftLocally(true, 8, QStringLiteral("Hina Tariq"), QStringLiteral("5678"), rowKey));
    }
}

QString OfflineTillFixture::openNextShiftOffline()
{
    // The key comes first because it moves the clock: the opening time is then the very instant in
    // the key. The same key names the shift and its queued row.
    const QString key = nextKey(QStringLiteral("shift_uuid_"));
    const QString openedAt = _clock.now().toString(Qt::ISODateWithMs);
    const Json opening{{"user_id", 7},
                       {"user_name", "Bilal Ahmed"},
                       {"opening_float", 5000.0},
                       {"notes", nullptr},
                       {"opened_at", openedAt.toStdString()}};
    await(_localShifts->openShiftQueued(openedAt, key, 7, QStringLiteral("Bilal Ahmed"), 5000,
                                        {OutboxActions::shiftOpen, key, opening}));
    return key;
}

Json OfflineTillFixture::backEndShiftOf(const QString& clientUuid)
{
    const std::optional<LocalOrderModel> order = await(_localOrders->getOrderByClientUuid(clientUuid));
    if (!order || order->serverOrderId.value_or(0) < 1) {
        ADD_FAILURE() << clientUuid.toStdString() << " never reached the back end";
        return {};
    }
    // After goOffline() the API has to point at a live back end again before this can be asked.
    const Json detail = await(_api->get(QStringLiteral("/orders/%1").arg(*order->serverOrderId)));
    return detail.at("data").value("shift_id", Json());
}

QString OfflineTillFixture::sellInOpenShift(const QString& tender)
{
    CreateOrderPayload sale;
    sale.shiftId = activeShift().id;
    sale.cart = cart(101, 100, 2);
    sale.orderType = QStringLiteral("counter");
    sale.paymentMethod = tender;
    sale.amountTendered = tender == QLatin1String("cash") ? 300 : 0;
    // Only house credit names a customer, the one who will owe the amount; other tenders send an
    // empty object.
    sale.customer = tender == QLatin1String("khata") ? imran : Json::object();
    sale.clientUuid = nextKey(QStringLiteral("pos_"));
    sale.staffId = 7;
    await(_orders.submitOrder(sale));
    return sale.clientUuid;
}

void OfflineTillFixture::refundOneUnit(const QString& clientUuid)
{
    _clock.advanceMs(60'000);
    // The order is named twice, by its server id, which is 0 until one is known, and by its client
    // key, so an order without a number is still identified.
    await(_orders.refundOrder({.orderId = serverIdOf(clientUuid),
                               .items = Json::array({Json{{"line_index", 0}, {"quantity", 1}}}),
                               .reasonNote = QStringLiteral("Food Quality"),
                               .reasonCode = QStringLiteral("customer_complaint"),
                               .pin = managerPin},
                              clientUuid));
}

void OfflineTillFixture::voidOrder(const QString& clientUuid)
{
    _clock.advanceMs(60'000);
    await(_orders.voidOrder({.orderId = serverIdOf(clientUuid),
                             .reasonNote = QStringLiteral("Customer Walkout"),
                             .reasonCode = QStringLiteral("walkout"),
                             .globalRestock = false,
                             .pin = managerPin},
                            clientUuid));
}

qint64 OfflineTillFixture::serverIdOf(const QString& clientUuid)
{
    // The order must exist locally, since the result is dereferenced; 0 stands for one the server
    // has not numbered.
    return await(_localOrders->getOrderByClientUuid(clientUuid))->serverOrderId.value_or(0);
}

Json OfflineTillFixture::backEndOrder(const QString& clientUuid)
{
    return await(_api->get(QStringLiteral("/orders/%1").arg(serverIdOf(clientUuid)))).at("data");
}

qint64 OfflineTillFixture::openShiftOnline(const QString& shiftUuid)
{
    _clock.advanceMs(60'000);
    return openServerShift(shiftUuid);
}

void OfflineTillFixture::closeShiftOnline(qint64 shiftId)
{
    _clock.advanceMs(60'000);
    // Read while the shift is still active, because the local close below leaves none to read it
    // from.
    const double counted = drawer();
    await(_api->post(QStringLiteral("/shifts/%1/close").arg(shiftId), Json{{"counted_cash", counted}}));
    await(_localShifts->closeShiftLocally(_clock.now().toString(Qt::ISODateWithMs), Json::object(), counted));
}

ShiftSummary OfflineTillFixture::activeShift()
{
    return *await(_localShifts->getActiveShift());
}

double OfflineTillFixture::drawer()
{
    return activeShift().expectedCash;
}

Json OfflineTillFixture::backEndXReport(qint64 shiftId)
{
    return await(_api->get(QStringLiteral("/shifts/%1/x-report").arg(shiftId),
                           Json{{"manager_pin", managerPin.toStdString()}}))
        .at("data")
        .at("x_report");
}

} // namespace test
