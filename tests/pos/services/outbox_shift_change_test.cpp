// A shift ended while the back end was away, and the work of the shift after
// it, drained through the real repositories once the back end is back: the
// close reaches the back end before the next shift's opening and sales, which
// then land in the new shift.
#include "pos/services/outbox_sync_service.h"

#include "core/constants/outbox_actions.h"
#include "core/constants/outbox_statuses.h"
#include "core/models/cart_item.h"
#include "core/models/checkout_result.h"
#include "core/models/close_shift_payload.h"
#include "core/models/create_order_payload.h"
#include "dev_backend/replies.h"
#include "pos/repositories/order_repository.h"
#include "pos/services/outbox_fixture.h"
#include "support/await.h"
#include "support/loopback.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using test::await;

const QString shiftA = QStringLiteral("shift_uuid_a");

class OutboxShiftChangeTest : public test::OutboxFixture {
protected:
    OutboxShiftChangeTest()
        : _orders(*_api, *_config, _database, *_localOrders, *_localShifts, _settings, *_sealer, _clock)
    {
    }

    // The register loses the back end; the service it then makes runs no
    // pass until the test asks for one. The back end's requests are counted
    // from here.
    void goOffline()
    {
        _monitor.setLinkTypes({QStringLiteral("none")});
        pointApiAt(test::closedPort());
        _backend.clearRequests();
    }

    // Every step happens a minute after the one before, so each gets its own key.
    QString nextKey(const QString& prefix)
    {
        _clock.advanceMs(60'000);
        return prefix + QString::number(_clock.now().toMSecsSinceEpoch());
    }

    // A cash sale, or with "paylater" a tab's first round, made with the back
    // end away. Yields the order's client key.
    QString sell(const QString& tender)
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

    // The active shift ended with the back end away, as the till centre ends
    // it: a Z close after the count, a waste close, or a handover to Hina
    // (which opens her shift here and queues no opening).
    void endShiftOffline(const QString& closing)
    {
        const qint64 rowKey = *await(_localShifts->getShiftByUuid(shiftA))->localRowId;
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
            await(_localShifts->closeWasteLocally(true, test::managerPin, QStringLiteral("End of Day Store Closeout"),
                                                  rowKey, nextKey(QStringLiteral("waste_"))));
        } else {
            await(_localShifts->handoverShiftLocally(true, 8, QStringLiteral("Hina Tariq"), QStringLiteral("5678"),
                                                     rowKey));
        }
    }

    // The next shift opened with the back end still away.
    void openNextShiftOffline()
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
    }

    // The back end's shift id of an order made here.
    Json backEndShiftOf(const QString& clientUuid)
    {
        const std::optional<LocalOrderModel> order = await(_localOrders->getOrderByClientUuid(clientUuid));
        if (!order || order->serverOrderId.value_or(0) < 1) {
            ADD_FAILURE() << clientUuid.toStdString() << " never reached the back end";
            return {};
        }
        const Json detail = await(_api->get(QStringLiteral("/orders/%1").arg(*order->serverOrderId)));
        return detail.at("data").value("shift_id", Json());
    }

    OrderRepository _orders;
};

struct ClosingCase {
    const char* name;
    QString actionType;
    const char* closeRequest; // relative to the departing shift's path
    bool opensNextShift;      // a handover opens the incoming shift itself
};

void PrintTo(const ClosingCase& closingCase, std::ostream* out)
{
    *out << closingCase.name;
}

class ShiftEndedOffline : public OutboxShiftChangeTest, public ::testing::WithParamInterface<ClosingCase> { };

// Before, the next shift's opening went first and was refused (the old shift
// was still open at the back end), and its sale went out with no shift.
TEST_P(ShiftEndedOffline, TheNextShiftsSaleReachesTheNextShift)
{
    const ClosingCase& closing = GetParam();
    const qint64 departing = openServerShift(shiftA);
    goOffline();
    const QString departingSale = sell(QStringLiteral("cash"));
    endShiftOffline(closing.actionType);
    if (closing.opensNextShift) {
        openNextShiftOffline();
    }
    const QString nextSale = sell(QStringLiteral("cash"));
    const auto service = makeService();
    pointApiAt(_backend.port());

    await(service->syncPendingOutbox());

    QStringList expected{QStringLiteral("POST /orders/sync"),
                         QStringLiteral("POST /shifts/%1/%2").arg(departing).arg(closing.closeRequest)};
    if (closing.opensNextShift) {
        expected.append(QStringLiteral("POST /shifts"));
    }
    expected.append(QStringLiteral("POST /orders/sync"));
    EXPECT_EQ(actionRequests(), expected);
    EXPECT_EQ(backEndShiftOf(departingSale), departing);
    EXPECT_EQ(backEndShiftOf(nextSale), departing + 1);
    EXPECT_EQ(service->state().pendingCount, 0);
    EXPECT_EQ(service->state().deadLetterCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Closings, ShiftEndedOffline,
                         ::testing::Values(ClosingCase{"z_close", OutboxActions::shiftClose, "close", true},
                                           ClosingCase{"waste_close", OutboxActions::shiftCloseWaste, "close-waste",
                                                       true},
                                           ClosingCase{"handover", OutboxActions::shiftHandover, "handover", false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A tab of the departing shift fired again after an offline handover has its
// creation queued again at the end, behind the incoming shift's sale. It still
// reaches the back end before the handover, which moves it to the incoming
// shift with the other open orders.
TEST_F(OutboxShiftChangeTest, ATabOfTheDepartingShiftFiredAgainReachesTheBackEndBeforeTheHandover)
{
    const qint64 departing = openServerShift(shiftA);
    goOffline();
    const QString tab = sell(QStringLiteral("paylater"));
    endShiftOffline(OutboxActions::shiftHandover);
    const QString incomingSale = sell(QStringLiteral("cash"));
    QList<CartItem> rounds{CartItem::fromJson(cart(101, 100, 2).at(0)), CartItem::fromJson(cart(402, 120, 1).at(0))};
    await(_orders.fireOrderBatch(0, rounds, tab));
    ASSERT_EQ(items().last().clientUuid, tab);
    const auto service = makeService();
    pointApiAt(_backend.port());

    await(service->syncPendingOutbox());

    EXPECT_EQ(
        actionRequests(),
        (QStringList{QStringLiteral("POST /orders/sync"), QStringLiteral("POST /shifts/%1/handover").arg(departing),
                     QStringLiteral("POST /orders/sync")}));
    const auto batches = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/sync"));
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].json().at("orders").size(), 1u);
    EXPECT_EQ(batches[0].json().at("orders")[0].at("client_uuid"), tab.toStdString());
    EXPECT_EQ(batches[0].json().at("orders")[0].at("cart").size(), 2u);
    EXPECT_EQ(backEndShiftOf(tab), departing + 1);
    EXPECT_EQ(backEndShiftOf(incomingSale), departing + 1);
    EXPECT_EQ(service->state().pendingCount, 0);
}

// The close fails, then waits out its retry; neither the next shift's opening
// nor its sale goes meanwhile. Once the close goes, the next shift opens and
// the sale lands in it.
TEST_F(OutboxShiftChangeTest, TheNextShiftWaitsUntilTheCloseThatFailedGoes)
{
    const qint64 departing = openServerShift(shiftA);
    goOffline();
    endShiftOffline(OutboxActions::shiftClose);
    openNextShiftOffline();
    const QString nextSale = sell(QStringLiteral("cash"));
    const auto service = makeService();
    pointApiAt(_backend.port());
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts/*/close"),
                        replies::failure(500, "SERVER_ERROR", "Database unavailable."));
    const QString close = QStringLiteral("POST /shifts/%1/close").arg(departing);

    await(service->syncPendingOutbox());
    EXPECT_EQ(actionRequests(), QStringList{close});
    const OutboxItem failed = items().first();
    ASSERT_EQ(failed.retryCount, 1);
    _clock.set(failed.lastAttemptAt->addSecs(1)); // within the close's retry wait
    await(service->syncPendingOutbox());
    EXPECT_EQ(actionRequests(), QStringList{close});
    for (const OutboxItem& row : items().mid(1)) {
        EXPECT_EQ(row.status, OutboxStatuses::pending) << row.clientUuid.toStdString();
    }

    passRetryWait();
    await(service->syncPendingOutbox());

    EXPECT_EQ(actionRequests(),
              (QStringList{close, close, QStringLiteral("POST /shifts"), QStringLiteral("POST /orders/sync")}));
    EXPECT_EQ(backEndShiftOf(nextSale), departing + 1);
    EXPECT_EQ(service->state().pendingCount, 0);
}

// A sale of the departing shift failed while the back end was away and waits
// out its retry when the back end returns; its close waits with it, and the
// next shift with the close. Before, the close went ahead of the sale, which
// then landed in a shift already closed: the close's count over by the sale.
TEST_F(OutboxShiftChangeTest, ACloseWaitsForItsShiftsSaleThatTheRetryGateHoldsBack)
{
    const qint64 departing = openServerShift(shiftA);
    goOffline();
    const QString departingSale = sell(QStringLiteral("cash"));
    endShiftOffline(OutboxActions::shiftClose);
    openNextShiftOffline();
    const QString nextSale = sell(QStringLiteral("cash"));
    setFailures(departingSale, 3, _clock.now());
    const auto service = makeService();
    pointApiAt(_backend.port());

    await(service->syncPendingOutbox());
    EXPECT_EQ(actionRequests(), QStringList{});

    passRetryWait();
    await(service->syncPendingOutbox());

    EXPECT_EQ(actionRequests(),
              (QStringList{QStringLiteral("POST /orders/sync"), QStringLiteral("POST /shifts/%1/close").arg(departing),
                           QStringLiteral("POST /shifts"), QStringLiteral("POST /orders/sync")}));
    EXPECT_EQ(backEndShiftOf(departingSale), departing);
    EXPECT_EQ(backEndShiftOf(nextSale), departing + 1);
    EXPECT_EQ(service->state().pendingCount, 0);
}

struct CloseOutcomeCase {
    const char* name;
    bool isDepartingShiftNumbered; // else its close waits for a number it never gets
    std::optional<dev_backend::ScriptedReply> closeReply;
    int closeFailuresBefore;
    bool isNextShiftSent;
};

void PrintTo(const CloseOutcomeCase& outcome, std::ostream* out)
{
    *out << outcome.name;
}

class CloseOutcome : public OutboxShiftChangeTest, public ::testing::WithParamInterface<CloseOutcomeCase> { };

// Only a close the back end took, or one given up for good, lets the next
// shift go in the same pass.
TEST_P(CloseOutcome, DecidesWhetherTheNextShiftGoesInTheSamePass)
{
    const CloseOutcomeCase& outcome = GetParam();
    if (outcome.isDepartingShiftNumbered) {
        openServerShift(shiftA);
    } else {
        openLocalShift(shiftA);
    }
    goOffline();
    endShiftOffline(OutboxActions::shiftClose);
    const QString closeKey = items().last().clientUuid;
    openNextShiftOffline();
    const QString nextSale = sell(QStringLiteral("cash"));
    if (outcome.closeFailuresBefore > 0) {
        setFailures(closeKey, outcome.closeFailuresBefore, _clock.now().addSecs(-3600));
    }
    if (outcome.closeReply) {
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts/*/close"), *outcome.closeReply);
    }
    const auto service = makeService();
    pointApiAt(_backend.port());

    await(service->syncPendingOutbox());

    EXPECT_EQ(actionRequests().contains(QStringLiteral("POST /shifts")), outcome.isNextShiftSent);
    EXPECT_EQ(item(nextSale).status == OutboxStatuses::synced, outcome.isNextShiftSent);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, CloseOutcome,
    ::testing::Values(CloseOutcomeCase{"deferred_for_its_shifts_number", false, std::nullopt, 0, false},
                      CloseOutcomeCase{"told_to_retry_after_two_minutes", true, replies::tooManyRequests("120"), 0,
                                       false},
                      CloseOutcomeCase{"refused_for_the_fifth_time", true,
                                       replies::failure(422, "VALIDATION_ERROR", "Enter the counted cash."), 4, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
