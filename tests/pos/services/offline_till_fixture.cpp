#include "pos/services/offline_till_fixture.h"

#include "core/constants/outbox_actions.h"
#include "core/models/checkout_result.h"
#include "core/models/close_shift_payload.h"
#include "core/models/create_order_payload.h"
#include "support/await.h"
#include "support/loopback.h"

namespace test {

OfflineTillFixture::OfflineTillFixture()
    : _orders(*_api, *_config, _database, *_localOrders, *_localShifts, _settings, *_sealer, _clock)
{
}

void OfflineTillFixture::goOffline()
{
    _monitor.setLinkTypes({QStringLiteral("none")});
    pointApiAt(closedPort());
    _backend.clearRequests();
}

QString OfflineTillFixture::nextKey(const QString& prefix)
{
    _clock.advanceMs(60'000);
    return prefix + QString::number(_clock.now().toMSecsSinceEpoch());
}

QString OfflineTillFixture::sell(const QString& tender)
{
    CreateOrderPayload sale;
    sale.cart = cart(101, 100, 2);
    sale.orderType = QStringLiteral("dinein");
    sale.paymentMethod = tender;
    sale.amountTendered = tender == QLatin1String("cash") ? 300 : 0;
    sale.clientUuid = nextKey(QStringLiteral("pos_"));
    sale.staffId = 7;
    const CheckoutResult result = await(_orders.submitOrder(sale));
    EXPECT_EQ(result.orderId, 0);
    return sale.clientUuid;
}

void OfflineTillFixture::endShiftOffline(const QString& closing)
{
    const qint64 rowKey = await(_localShifts->getActiveShift())->localRowId.value_or(0);
    if (closing == OutboxActions::shiftClose) {
        CloseShiftPayload count;
        count.countedCash = 5300;
        Json request = count.toJson();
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
    const Json detail = await(_api->get(QStringLiteral("/orders/%1").arg(*order->serverOrderId)));
    return detail.at("data").value("shift_id", Json());
}

} // namespace test
