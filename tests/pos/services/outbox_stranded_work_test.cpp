// Work queued while the back end was away whose order, shift or customer
// never reaches it, drained pass after pass through the real repositories
// (the clock moved past every retry wait in between): that work ends instead
// of waiting for ever, nothing else waits behind it, and a shift's work waits
// for its opening so that it lands in its shift.
#include "pos/services/outbox_sync_service.h"

#include "core/constants/outbox_actions.h"
#include "core/constants/outbox_statuses.h"
#include "core/models/cart_item.h"
#include "core/models/customer_model.h"
#include "core/models/khata_settle_payload.h"
#include "core/models/order_refund_payload.h"
#include "core/models/order_void_payload.h"
#include "dev_backend/replies.h"
#include "pos/repositories/customer_repository.h"
#include "pos/services/offline_till_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>

namespace {

using test::await;

const QString departingShift = QStringLiteral("shift_uuid_a");
const QString orderNeverSent = QStringLiteral("Its order never reached the back end.");
const QString shiftNeverSent = QStringLiteral("Its shift never reached the back end.");
const QString customerNeverSent = QStringLiteral("Its customer never reached the back end.");
const char* const orderRefusal = "Item 101 is not available.";

constexpr int mostPasses = 12;

// How the drain must leave a row.
struct RowEnd {
    QString clientUuid;
    QString status;
    std::optional<QString> errorMessage = std::nullopt;
};

// A sale and the local shift whose back-end id it must carry; none for a
// sale that must land in no shift.
struct SaleShift {
    QString clientUuid;
    std::optional<QString> shiftUuid;
};

class StrandedWork : public test::OfflineTillFixture {
public:
    StrandedWork()
        : _customers(*_api, _database, _localCustomers, _clock)
    {
        openServerShift(departingShift);
        goOffline();
    }

    // The stories: each works the till with the back end away, scripts what
    // the back end answers once it is back, and says how the drain must leave
    // the queue.

    // An offline cash sale the back end refuses five times, one unit of it
    // refunded; then the shift closed and the next opened with a sale.
    void aRefundOfASaleGivenUp()
    {
        const QString sale = sell(QStringLiteral("cash"));
        const QString refund = refundOneUnit(sale);
        refuse(QStringLiteral("/orders/sync"), 5, replies::failure(422, "ORDER_REJECTED", orderRefusal));
        expectEnd(sale, OutboxStatuses::deadLetter, QString::fromLatin1(orderRefusal));
        expectEnd(refund, OutboxStatuses::deadLetter, orderNeverSent);
        closeThenOpenTheNextWithASale();
    }

    // A tab's second round fired while its creation was on its way, the send
    // failing; then a waste close writes the tab off and the next shift opens
    // with a sale.
    void aRoundOfATabWrittenOff()
    {
        const QString tab = sell(QStringLiteral("paylater"));
        whileItsCreationIsSent(tab, QStringLiteral("Service unavailable."), [this, &tab] {
            const QList<CartItem> lines{CartItem::fromJson(cart(101, 100, 2).at(0)),
                                        CartItem::fromJson(cart(402, 120, 1).at(0))};
            await(_orders.fireOrderBatch(0, lines, tab));
        });
        const OutboxItem round = items().last();
        ASSERT_EQ(round.actionType, OutboxActions::orderFire);
        endShiftOffline(OutboxActions::shiftCloseWaste);
        expectEnd(round.clientUuid, OutboxStatuses::canceled);
        expectEnd(lastKey(), OutboxStatuses::synced);
        openTheNextShiftWithASale();
    }

    // A close the back end refuses five times; the next shift, opened with a
    // sale and closed, meets 409 at its opening, the back end still holding
    // the old shift open under no key of the new one.
    void anOpeningMetWithAnotherShiftOpen()
    {
        endShiftOffline(OutboxActions::shiftClose);
        expectEnd(lastKey(), OutboxStatuses::deadLetter, QStringLiteral("Enter the counted cash."));
        refuse(QStringLiteral("/shifts/*/close"), 5,
               replies::failure(422, "VALIDATION_ERROR", "Enter the counted cash."));
        expectEnd(openNextShiftOffline(), OutboxStatuses::deadLetter,
                  QStringLiteral("A shift is already open on this terminal."));
        expectSale(sell(QStringLiteral("cash")), std::nullopt);
        endShiftOffline(OutboxActions::shiftClose);
        expectEnd(lastKey(), OutboxStatuses::deadLetter, shiftNeverSent);
    }

    // The shift closed and the next opened with a cash sale, one unit of it
    // refunded in that shift; the back end answers the opening once 503.
    void anOpeningAnsweredOnceBusy()
    {
        endShiftOffline(OutboxActions::shiftClose);
        expectEnd(lastKey(), OutboxStatuses::synced);
        const QString next = openNextShiftOffline();
        expectEnd(next, OutboxStatuses::synced);
        const QString sale = sell(QStringLiteral("cash"));
        expectSale(sale, next);
        expectEnd(refundOneUnit(sale), OutboxStatuses::synced);
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts"),
                            replies::failure(503, "SERVICE_UNAVAILABLE", "The back end is restarting."));
    }

    // A sale voided while its creation was on its way; the back end refuses
    // the creation then and four times more. Then the shift closed and the
    // next opened with a sale.
    void aVoidOfASaleGivenUp()
    {
        const QString sale = sell(QStringLiteral("cash"));
        whileItsCreationIsSent(sale, QString::fromLatin1(orderRefusal), [this, &sale] {
            const OrderVoidPayload walkout{.reasonNote = QStringLiteral("Customer Walkout"),
                                           .reasonCode = QStringLiteral("walkout"),
                                           .globalRestock = true,
                                           .pin = test::managerPin};
            await(_orders.voidOrder(walkout, sale));
        });
        ASSERT_EQ(items().last().actionType, OutboxActions::orderVoid);
        refuse(QStringLiteral("/orders/sync"), 4, replies::failure(422, "ORDER_REJECTED", orderRefusal));
        expectEnd(sale, OutboxStatuses::deadLetter, QString::fromLatin1(orderRefusal));
        expectEnd(lastKey(), OutboxStatuses::deadLetter, orderNeverSent);
        closeThenOpenTheNextWithASale();
    }

    // A customer added, edited and settled with; the back end refuses the new
    // customer five times. Then the shift closed and the next opened with a sale.
    void anEditAndASettlementOfACustomerGivenUp()
    {
        const CustomerModel customer =
            await(_customers.createCustomer(Json{{"name", "Zainab Farooq"}, {"telephone", "03215550000"}}));
        expectEnd(lastKey(), OutboxStatuses::deadLetter, QStringLiteral("Enter a valid phone number."));
        await(_customers.updateCustomer(customer.id, Json{{"email", "zainab@example.test"}}));
        expectEnd(lastKey(), OutboxStatuses::deadLetter, customerNeverSent);
        KhataSettlePayload settlement;
        settlement.amount = 500;
        settlement.paymentMethod = QStringLiteral("cash");
        await(_customers.settleDebt(customer.id, settlement));
        expectEnd(lastKey(), OutboxStatuses::deadLetter, customerNeverSent);
        refuse(QStringLiteral("/customers"), 5,
               replies::failure(422, "VALIDATION_ERROR", "Enter a valid phone number."));
        closeThenOpenTheNextWithASale();
    }

    // The shift handed over to Hina, who drops cash, sells and closes in the
    // shift the handover opened here; the back end turns the handover down
    // five times.
    void aShiftTakenOverAtAHandoverGivenUp()
    {
        endShiftOffline(OutboxActions::shiftHandover);
        expectEnd(lastKey(), OutboxStatuses::deadLetter, QStringLiteral("Incorrect PIN for the incoming cashier."));
        refuse(QStringLiteral("/shifts/*/handover"), 5,
               replies::failure(401, "INVALID_PIN", "Incorrect PIN for the incoming cashier."));
        await(_localShifts->recordCashDropQueued(
            QStringLiteral("paid_in"), 200,
            {OutboxActions::cashDrop, nextKey(QStringLiteral("cash_drop_")),
             Json{{"type", "paid_in"}, {"amount", 200.0}, {"reason", "Float top-up"}}}));
        expectEnd(lastKey(), OutboxStatuses::deadLetter, shiftNeverSent);
        expectSale(sell(QStringLiteral("cash")), std::nullopt);
        endShiftOffline(OutboxActions::shiftClose);
        expectEnd(lastKey(), OutboxStatuses::deadLetter, shiftNeverSent);
    }

    // The cases' own checks, beyond what every case checks.

    void theOpeningWasGivenUpOnItsFifthConflict()
    {
        EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/shifts")).size(), 5);
    }

    // The refund reached the back end once its shift was open there, and
    // counts in that shift: its cash sales are the sale less the refund.
    void theRefundCountsInItsShift()
    {
        const Json shift = await(_api->get(QStringLiteral("/shifts/current"))).at("data").at("shift");
        const std::optional<LocalOrderModel> sale =
            await(_localOrders->getOrderByClientUuid(_sales.first().clientUuid));
        ASSERT_TRUE(sale);
        EXPECT_EQ(shift.at("id"), backEndShiftOf(sale->clientUuid));
        EXPECT_DOUBLE_EQ(shift.at("cash_sales").get<double>(), sale->totalAmount - sale->refundedAmount());
    }

protected:
    void expectEnd(const QString& clientUuid, const QString& status, std::optional<QString> errorMessage = std::nullopt)
    {
        _ends.append(RowEnd{clientUuid, status, std::move(errorMessage)});
    }

    void expectSale(const QString& clientUuid, std::optional<QString> shiftUuid)
    {
        _sales.append(SaleShift{clientUuid, std::move(shiftUuid)});
    }

    QString lastKey() { return items().last().clientUuid; }

    QString refundOneUnit(const QString& orderKey)
    {
        const OrderRefundPayload oneUnit{
            .items = Json::array({Json{{"line_index", 0}, {"quantity", 1}, {"restock", false}}}),
            .reasonNote = QStringLiteral("Food Quality"),
            .reasonCode = QStringLiteral("customer_complaint"),
            .pin = test::managerPin};
        await(_orders.refundOrder(oneUnit, orderKey));
        return lastKey();
    }

    // `action` runs while the drain has the order's creation in hand; the send
    // then fails with `failure`.
    template <typename Action>
    void whileItsCreationIsSent(const QString& orderKey, const QString& failure, Action action)
    {
        await(_outbox.markStatus(orderKey, OutboxStatuses::syncing));
        action();
        await(_outbox.markStatus(orderKey, OutboxStatuses::failed, failure));
    }

    // The next `times` requests to POST `path` are refused with `refusal`.
    void refuse(const QString& path, int times, const test::ScriptedReply& refusal)
    {
        for (int time = 0; time < times; ++time) {
            _backend.queueReply(QStringLiteral("POST"), path, refusal);
        }
    }

    void openTheNextShiftWithASale()
    {
        const QString next = openNextShiftOffline();
        expectEnd(next, OutboxStatuses::synced);
        expectSale(sell(QStringLiteral("cash")), next);
    }

    void closeThenOpenTheNextWithASale()
    {
        endShiftOffline(OutboxActions::shiftClose);
        expectEnd(lastKey(), OutboxStatuses::synced);
        openTheNextShiftWithASale();
    }

    // Passes an hour apart, as a till left running drains its queue, until
    // nothing waits, or the passes run out.
    void drainPassesApart(OutboxSyncService& service)
    {
        for (int pass = 0; pass < mostPasses; ++pass) {
            await(service.syncPendingOutbox());
            if (service.state().pendingCount == 0) {
                return;
            }
            _clock.advance(std::chrono::hours(1));
        }
    }

    CustomerRepository _customers;
    QList<RowEnd> _ends;
    QList<SaleShift> _sales;
};

struct StrandedCase {
    const char* name;
    void (StrandedWork::*story)();
    void (StrandedWork::*alsoCheck)() = nullptr;
};

void PrintTo(const StrandedCase& stranded, std::ostream* out)
{
    *out << stranded.name;
}

class NothingWaitsForEver : public StrandedWork, public ::testing::WithParamInterface<StrandedCase> { };

// Before, the work whose order, shift or customer was given up or withdrawn
// was deferred on every pass, and the shift's close and every later shift
// waited behind it; an opening refused for the old shift still open failed
// for ever; and the work of a shift whose opening failed went out in no shift.
TEST_P(NothingWaitsForEver, AndEachShiftsWorkLandsInItsShift)
{
    const StrandedCase& stranded = GetParam();
    (this->*stranded.story)();
    if (HasFatalFailure()) {
        return;
    }
    const auto service = makeService();
    pointApiAt(_backend.port());

    drainPassesApart(*service);

    EXPECT_EQ(service->state().pendingCount, 0);
    for (const OutboxItem& row : items()) {
        EXPECT_NE(row.status, OutboxStatuses::pending) << row.clientUuid.toStdString();
        EXPECT_NE(row.status, OutboxStatuses::failed) << row.clientUuid.toStdString();
    }
    for (const RowEnd& end : _ends) {
        const OutboxItem row = item(end.clientUuid);
        EXPECT_EQ(row.status, end.status) << row.actionType.toStdString();
        EXPECT_EQ(row.errorMessage, end.errorMessage) << row.actionType.toStdString();
    }
    for (const SaleShift& sale : _sales) {
        Json expected;
        if (sale.shiftUuid) {
            const std::optional<ShiftSummary> shift = await(_localShifts->getShiftByUuid(*sale.shiftUuid));
            ASSERT_TRUE(shift && shift->serverShiftId) << sale.shiftUuid->toStdString();
            expected = *shift->serverShiftId;
        }
        EXPECT_EQ(backEndShiftOf(sale.clientUuid), expected) << sale.clientUuid.toStdString();
    }
    if (stranded.alsoCheck != nullptr) {
        (this->*stranded.alsoCheck)();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queues, NothingWaitsForEver,
    ::testing::Values(
        StrandedCase{"refund_of_a_sale_given_up", &StrandedWork::aRefundOfASaleGivenUp},
        StrandedCase{"round_of_a_tab_written_off", &StrandedWork::aRoundOfATabWrittenOff},
        StrandedCase{"opening_met_with_another_shift_open", &StrandedWork::anOpeningMetWithAnotherShiftOpen,
                     &StrandedWork::theOpeningWasGivenUpOnItsFifthConflict},
        StrandedCase{"opening_answered_once_busy", &StrandedWork::anOpeningAnsweredOnceBusy,
                     &StrandedWork::theRefundCountsInItsShift},
        StrandedCase{"void_of_a_sale_given_up", &StrandedWork::aVoidOfASaleGivenUp},
        StrandedCase{"edit_and_settlement_of_a_customer_given_up",
                     &StrandedWork::anEditAndASettlementOfACustomerGivenUp},
        StrandedCase{"shift_taken_over_at_a_handover_given_up", &StrandedWork::aShiftTakenOverAtAHandoverGivenUp}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
