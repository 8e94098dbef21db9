// A shift ended while the back end was away, and the work of the shift after
// it, drained through the real repositories once the back end is back: the
// close reaches the back end before the next shift's opening and sales, which
// then land in the new shift.
#include "pos/services/outbox_sync_service.h"

#include "core/constants/outbox_actions.h"
#include "core/constants/outbox_statuses.h"
#include "core/models/cart_item.h"
#include "dev_backend/replies.h"
#include "pos/services/offline_till_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using test::await;

const QString shiftA = QStringLiteral("shift_uuid_a");

using OutboxShiftChangeTest = test::OfflineTillFixture;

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
    const QString nextOpening = openNextShiftOffline();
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
    EXPECT_EQ(item(nextOpening).status != OutboxStatuses::pending, outcome.isNextShiftSent);
    // The sale waits for its opening: not yet tried, or turned down while the
    // back end still holds the departing shift open.
    EXPECT_EQ(item(nextSale).status, OutboxStatuses::pending);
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
