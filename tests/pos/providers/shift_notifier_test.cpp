/*
 * Tests how a cashier's shift is opened, closed, handed over, written off, checked and reported,
 * with the back end accepting, refusing, failing or out of reach. An operation goes through the
 * notifier, and the test then compares up to four places: the notifier's state, the local shift
 * rows, the queued outbox items and the requests the fake back end recorded. Work the back end
 * could not take is stored here and queued, and draining the outbox sends it later. The clock
 * stands still unless a test moves it, which makes the time-based keys predictable.
 */
#include "pos/providers/shift_notifier.h"

#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "core/models/create_order_payload.h"
#include "core/storage/local_database_service.h"
#include "pos/presentation/screens/register/register_top_bar_model.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/providers/session_fixture.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/param_case_name.h"
#include "pos/repositories/reply_dropping_proxy.h"
#include "pos/repositories/shift_repository.h"
#include "pos/services/outbox_sync_service.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

namespace {

// How the back end meets the operation's request.
// `unnumbered`: a success whose shift carries no id.
enum class Answer { accepted, refused, serverError, rateLimited, unnumbered, unreachable };

struct AnswerName {
    Answer answer;
    const char* name;
};

// Needs an entry for every Answer value, because the operator below dereferences what it finds
// without comparing it to the end of the table.
const AnswerName answerNames[] = {{Answer::accepted, "accepted"},        {Answer::refused, "refused"},
                                  {Answer::serverError, "server error"}, {Answer::rateLimited, "rate limited"},
                                  {Answer::unnumbered, "unnumbered"},    {Answer::unreachable, "unreachable"}};

// GoogleTest prints parameters through this operator, so a failing case is reported as "rate
// limited" rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, Answer answer)
{
    const auto named = std::find_if(std::begin(answerNames), std::end(answerNames),
                                    [answer](const AnswerName& entry) { return entry.answer == answer; });
    return out << named->name;
}

// The type is the string sent to the back end, paid_in or paid_out. Without a PIN the field stays
// unset.
CashDropPayload cashDrop(const char* type, double amount, std::optional<QString> managerPin = std::nullopt)
{
    CashDropPayload drop;
    drop.type = QString::fromLatin1(type);
    drop.amount = amount;
    drop.managerPin = std::move(managerPin);
    return drop;
}

CloseShiftPayload countedCash(double cash, std::optional<QString> managerPin = std::nullopt)
{
    CloseShiftPayload count;
    count.countedCash = cash;
    count.managerPin = std::move(managerPin);
    return count;
}

// The body has the same form for each status, so the status alone separates a refusal (422) from a
// failure that sends the work to the outbox (503 or 429).
test::ScriptedReply failure(int status, const char* message)
{
    return test::ScriptedReply{.status = status,
                               .body = Json{{"success", false}, {"code", "REFUSED"}, {"message", message}}};
}

const char* refusalMessage = "Refused by the back end.";

// Gives the shift tests a signed-in cashier and ways to script the back end, to read the local
// rows and the queue, and to make sales that move cash.
class ShiftNotifierTest : public test::SessionFixture {
protected:
    // The cached bootstrap holds the staff's PIN hashes, which offline handovers are checked
    // against. The saved session makes Bilal Ahmed, staff 7, the one who opens shifts.
    ShiftNotifierTest()
    {
        cacheSeedBootstrap();
        test::await(_config->saveStaffSession(
            {.token = "stf_7_c41d9e0b", .staffId = 7, .name = "Bilal Ahmed", .role = "Cashier"}));
    }

    ShiftNotifier& shifts() { return read(shiftProvider); }

    // The back end answers the next request to the route as `answer` says.
    void answerWith(Answer answer, const char* method, const char* path)
    {
        // Accepted has no branch, since the fake back end then answers by itself. Unreachable
        // ignores the route and cuts off the whole API until goOnline is called.
        if (answer == Answer::refused) {
            _backend.setReply(method, path, failure(422, refusalMessage));
        } else if (answer == Answer::serverError) {
            _backend.setReply(method, path, failure(503, "Down for maintenance."));
        } else if (answer == Answer::rateLimited) {
            _backend.setReply(method, path, failure(429, "Too many requests."));
        } else if (answer == Answer::unnumbered) {
            // Reports success, but the shift in the data has a status and no id, so there is no
            // number to store for it.
            _backend.setReply(method, path,
                              {.body = Json{{"success", true}, {"data", {{"shift", {{"status", "open"}}}}}}});
        } else if (answer == Answer::unreachable) {
            goOffline();
        }
    }

    // A shift of 5,000 opened through the back end and cached here.
    ShiftSummary openOnline()
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. If
        // opening fails, the caller gets an empty summary.
        EXPECT_TRUE(test::await(shifts().openShift(5000)));
        return shifts().state().activeShift.value_or(ShiftSummary{});
    }

    ShiftSummary openOffline()
    {
        // The address is restored straight after the opening, but the shift has no server number
        // until a drain sends its queued row.
        goOffline();
        EXPECT_TRUE(test::await(shifts().openShift(5000)));
        goOnline();
        return shifts().state().activeShift.value_or(ShiftSummary{});
    }

    QList<SqlRow> shiftRows()
    {
        // Sorted by row id, so index 0 is the first shift stored and index 1 the one that followed
        // it. The tests rely on these positions.
        return rows(
            QStringLiteral("SELECT id, shift_uuid, server_shift_id, user_name, current_cash, paid_in, paid_out, "
                           "status FROM local_shifts ORDER BY id"));
    }

    QList<OutboxItem> queued()
    {
        // Turns round the order in which the repository lists its recent items. Tests that look at
        // index 0 first make sure that just one item is queued.
        QList<OutboxItem> items = test::await(read(outboxRepositoryProvider).getAllRecentItems());
        std::reverse(items.begin(), items.end());
        return items;
    }

    // The expected keys are a prefix and the clock's milliseconds, for example
    // shift_uuid_1741496650123. As the clock is manual, the key can be worked out after the
    // action. Two actions with one prefix at the same instant would share a key, so tests move the
    // clock between them.
    QString keyAt(const char* prefix) const
    {
        return QString::fromLatin1(prefix) + QString::number(_clock.now().toMSecsSinceEpoch());
    }

    // The idempotency key of the latest request to the route.
    QString sentKey(const char* method, const char* path) const
    {
        // An empty string means that no request was made or that the latest one had no key, and it
        // cannot equal a key from keyAt.
        const auto requests = _backend.requestsTo(method, path);
        return requests.isEmpty() ? QString() : requests.last().headers.value(QStringLiteral("x-idempotency-key"));
    }

    // The back end's own view of the open shift.
    std::optional<ShiftSummary> backendShift()
    {
        // Goes online first and leaves the session online. It asks through the repository rather
        // than the notifier, so the shift the notifier holds is not refreshed by the question.
        goOnline();
        return test::await(read(shiftRepositoryProvider).getCurrentShift()).shift;
    }

    // Two Garlic Naan paid in cash in the open shift: 348 with 16 % tax.
    QString sellTwoNaan()
    {
        // Gives each sale its own pos_ key, even when two are made in a row.
        _clock.advanceMs(1000);
        CreateOrderPayload sale;
        // Before a drain numbers the shift, this id is the local row key; afterwards it is the
        // back end's number.
        sale.shiftId = shifts().state().activeShift->id;
        sale.cart = Json::array({Json{{"line_id", "301_1741496650123456"},
                                      {"menu_id", 301},
                                      {"id", 301},
                                      {"name", "Garlic Naan"},
                                      {"price", 150.0},
                                      {"quantity", 2}}});
        sale.orderType = QStringLiteral("counter");
        sale.paymentMethod = QStringLiteral("cash");
        // Two naan at 150 make 300, and 16 % tax brings that to 348, so 500 covers it. The drawer
        // gains 348, not the 500 tendered.
        sale.amountTendered = 500;
        sale.clientUuid = keyAt("pos_");
        sale.staffId = 7;
        test::await(read(orderRepositoryProvider).submitOrder(sale));
        return sale.clientUuid;
    }

    // A dine-in tab at `table` rung up and sent to the kitchen, its first
    // round creating the order at the back end. Yields the order's id there.
    qint64 fireTab(const char* table)
    {
        // Needs an open shift and leaves the tab on the register's cart, so a caller that wants a
        // second tab has to park or clear this one first. The result is 0 if the order got no
        // number at the back end.
        CartNotifier& cart = read(cartProvider);
        cart.addItem(test::karahi);
        cart.setOrderType(QStringLiteral("dinein"));
        cart.setTableNumber(QString::fromLatin1(table));
        test::await(cart.fireDraftsToKitchen(7, read(orderRepositoryProvider), shifts().state().activeShift->id));
        return cart.state().activeOrderId.value_or(0);
    }
};

// Runs the opening once for each way the back end can answer.
class ShiftOpening : public ShiftNotifierTest, public ::testing::WithParamInterface<Answer> { };

// The six answers fall into three groups: a refusal leaves nothing behind, an acceptance is cached
// with its number, and the other four open the shift here and queue the opening.
TEST_P(ShiftOpening, OpensOnlineOrOfflineAndNeverAfterARefusal)
{
    answerWith(GetParam(), "POST", "/shifts");

    const bool isOpen = test::await(shifts().openShift(5000));

    const ShiftState& state = shifts().state();
    const QList<SqlRow> local = shiftRows();
    const QList<OutboxItem> rows = queued();
    // Computed after the call, which works because the clock has not moved since the notifier made
    // its own key.
    const QString key = keyAt("shift_uuid_");
    // A refusal is the back end's decision, not an outage, so neither a local row nor a queued
    // opening may remain to be sent later.
    if (GetParam() == Answer::refused) {
        EXPECT_FALSE(isOpen);
        EXPECT_EQ(state.errorMessage, QString::fromLatin1(refusalMessage));
        EXPECT_FALSE(state.hasActiveShift);
        EXPECT_TRUE(local.isEmpty());
        EXPECT_TRUE(rows.isEmpty());
        return;
    }
    EXPECT_TRUE(isOpen);
    EXPECT_TRUE(state.hasActiveShift);
    EXPECT_TRUE(state.hasChecked);
    EXPECT_EQ(state.errorMessage, std::nullopt);
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local[0].value("status").toString(), QStringLiteral("open"));
    EXPECT_EQ(local[0].value("current_cash").toDouble(), 5000);
    // An unreachable back end recorded no request, so there is no sent key to compare.
    if (GetParam() != Answer::unreachable) {
        EXPECT_EQ(sentKey("POST", "/shifts"), key);
    }
    if (GetParam() == Answer::accepted) {
        // The first row key in a fresh database is 1, so an id of 41 or more shows that the held
        // shift carries the back end's number.
        EXPECT_GE(state.activeShift->id, 41);
        EXPECT_EQ(local[0].value("server_shift_id").toLongLong(), state.activeShift->id);
        EXPECT_TRUE(rows.isEmpty());
        return;
    }
    // Offline: the local row's key is the queued row's key and the one sent.
    EXPECT_EQ(state.activeShift->shiftUuid, key);
    // Without a server number the shift is known by its row key, and the null column marks it as
    // not yet numbered.
    EXPECT_EQ(state.activeShift->id, local[0].value("id").toLongLong());
    EXPECT_TRUE(local[0].value("server_shift_id").isNull());
    ASSERT_EQ(rows.size(), 1);
    // Queueing the row under the key already sent lets the back end recognise the opening if the
    // first request did get through.
    EXPECT_EQ(rows[0].actionType, QStringLiteral("shift_open"));
    EXPECT_EQ(rows[0].clientUuid, key);
    // The opening time is kept in the payload, so a shift sent hours later still says when it was
    // really opened.
    EXPECT_EQ(rows[0].payload,
              (Json{{"user_id", 7},
                    {"user_name", "Bilal Ahmed"},
                    {"opening_float", 5000.0},
                    {"notes", nullptr},
                    {"opened_at", _clock.now().toString(Qt::ISODateWithMs).toStdString()}}));
}

INSTANTIATE_TEST_SUITE_P(Answers, ShiftOpening,
                         ::testing::Values(Answer::accepted, Answer::refused, Answer::serverError, Answer::rateLimited,
                                           Answer::unnumbered, Answer::unreachable));

// With no staff session to name a cashier, the queued opening falls back to user 1, called
// Cashier.
TEST_F(ShiftNotifierTest, AShiftOpenedOfflineByNobodyIsTheDefaultCashiers)
{
    test::await(_config->clearStaffSession());
    goOffline();

    ASSERT_TRUE(test::await(shifts().openShift(2000)));

    const QList<OutboxItem> rows = queued();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].payload.at("user_id"), 1);
    EXPECT_EQ(rows[0].payload.at("user_name"), "Cashier");
}

// Runs the close with one accepting, one refusing and two failing answers.
class ShiftClosing : public ShiftNotifierTest, public ::testing::WithParamInterface<Answer> { };

// A refused close must leave the shift open here as well, while a close that cannot be delivered
// still ends the shift and waits in the outbox.
TEST_P(ShiftClosing, ClosesOnlineOrOfflineAndKeepsTheShiftAfterARefusal)
{
    const ShiftSummary open = openOnline();
    answerWith(GetParam(), "POST", "/shifts/*/close");
    CloseShiftPayload payload = countedCash(5200);
    // One 5000 note and two of 100 add up to the 5200 counted, which is 200 more than the opening
    // float.
    payload.denominations = Json{{"5000", 1}, {"100", 2}};

    std::optional<CloseShiftResult> result;
    if (GetParam() == Answer::refused) {
        // A refused close throws, unlike a refused opening, which returns false. The message must
        // reach both the exception and the notifier's state.
        EXPECT_EQ(test::failureOf(shifts().closeShift(payload)).message(), QString::fromLatin1(refusalMessage));
    } else {
        result = test::await(shifts().closeShift(payload));
    }

    const ShiftState& state = shifts().state();
    const QList<SqlRow> local = shiftRows();
    const QList<OutboxItem> rows = queued();
    ASSERT_EQ(local.size(), 1);
    if (GetParam() == Answer::refused) {
        EXPECT_EQ(state.errorMessage, QString::fromLatin1(refusalMessage));
        EXPECT_TRUE(state.hasActiveShift);
        EXPECT_EQ(local[0].value("status").toString(), QStringLiteral("open"));
        EXPECT_TRUE(rows.isEmpty());
        return;
    }
    ASSERT_TRUE(result && result->success);
    EXPECT_FALSE(state.hasActiveShift);
    EXPECT_EQ(state.activeShift, std::nullopt);
    EXPECT_EQ(local[0].value("status").toString(), QStringLiteral("closed"));
    if (GetParam() == Answer::accepted) {
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_EQ(sentKey("POST", "/shifts/*/close"), keyAt("shift_close_"));
        return;
    }
    // This message is what tells the cashier that the close is not yet at the back end. Other
    // tests here use it to tell the two kinds of close apart.
    EXPECT_EQ(result->message, QStringLiteral("Shift closed offline. Reconciliation queued for sync."));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].actionType, QStringLiteral("shift_close"));
    EXPECT_EQ(rows[0].clientUuid, keyAt("shift_close_"));
    // The queued close names its shift three ways: by server id, by local row and by uuid. A shift
    // opened online gets its uuid from its number, so shift 41 becomes server_shift_41.
    EXPECT_EQ(rows[0].payload,
              (Json{{"shift_id", open.id},
                    {"local_shift_id", local[0].value("id").toLongLong()},
                    {"shift_uuid", QStringLiteral("server_shift_%1").arg(open.id).toStdString()},
                    {"denominations", {{"5000", 1}, {"100", 2}}},
                    {"counted_cash", 5200.0},
                    {"closed_at", _clock.now().toString(Qt::ISODateWithMs).toStdString()}}));
}

INSTANTIATE_TEST_SUITE_P(Answers, ShiftClosing,
                         ::testing::Values(Answer::accepted, Answer::refused, Answer::serverError,
                                           Answer::unreachable));

// The back end answers normally but asks for a PIN. That is neither a refusal nor an outage, so
// the result is returned for the caller to act on, without an exception, an error message or a
// queued close.
TEST_F(ShiftNotifierTest, ACloseTheBackEndWantsAManagerForKeepsTheShiftWithoutAnError)
{
    openOnline();
    _backend.setReply("POST", "/shifts/*/close",
                      test::ScriptedReply{.body = {{"success", false},
                                                   {"require_pin", true},
                                                   {"unsettled_count", 2},
                                                   {"message", "2 orders are still open."}}});

    const std::optional<CloseShiftResult> result = test::await(shifts().closeShift(countedCash(5000)));

    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->requirePin);
    EXPECT_TRUE(shifts().state().hasActiveShift);
    EXPECT_FALSE(shifts().state().isLoading);
    EXPECT_EQ(shifts().state().errorMessage, std::nullopt);
    EXPECT_TRUE(queued().isEmpty());
}

// How a refund queued in the closing shift meets the drain the close runs
// first: sent by it, answered 503, or held by a pass already running.
enum class QueuedRefund { sentByTheDrain, answeredBusy, heldByARunningPass };

// One way for the refund to be delayed, with the outcome expected for the close that follows it.
struct CloseBehindWorkCase {
    const char* name;
    QueuedRefund refund;
    bool isClosedHere; // the close waits in the outbox behind the refund
};

// GoogleTest calls PrintTo when it prints a parameter, so failures show the case's name.
void PrintTo(const CloseBehindWorkCase& closing, std::ostream* out)
{
    *out << closing.name;
}

// A shift that sold two naan and gave one back while the back end was away.
class ShiftWithAQueuedRefund : public ShiftNotifierTest {
protected:
    // Opens the shift, sells, gives back with the link down and brings it
    // back; the close drains only while the link is known to be up.
    void sellAndRefundWhileTheBackEndIsAway()
    {
        // The shift and the sale reach the back end first, so only the refund is left in the
        // outbox when the link returns.
        openOnline();
        const QString sale = sellTwoNaan();
        goOffline();
        refundOneNaan(sale);
        goOnline();
        ConnectivityStatusNotifier& link = read(connectivityStatusProvider);
        // Restoring the address does not by itself update the link status, so this waits for the
        // notifier to find out. A failed assertion only leaves this helper, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(test::waitUntil(&link, &NotifierBase::changed, [&link] { return link.state().isKnownOnline(); }));
    }

    // One naan given back: 174 out of the drawer.
    void refundOneNaan(const QString& clientUuid)
    {
        _clock.advanceMs(1000);
        // The refund names the order by its server number, looked up from the sale's client uuid,
        // so the sale must have reached the back end before.
        const qint64 orderId =
            test::await(read(localOrderRepositoryProvider).getOrderByClientUuid(clientUuid))->serverOrderId.value_or(0);
        test::await(read(orderRepositoryProvider)
                        .refundOrder({.orderId = orderId,
                                      .items = Json::array({Json{{"line_index", 0}, {"quantity", 1}}}),
                                      .reasonNote = QStringLiteral("Food Quality"),
                                      .reasonCode = QStringLiteral("customer_complaint"),
                                      .pin = managerPin},
                                     clientUuid));
    }

    // What the drawer of the shift stored at `row` (in opening order) holds.
    double drawerAt(qsizetype row) { return shiftRows().at(row).value("current_cash").toDouble(); }

    // What the back end expects in the drawer of the shift stored at `row`.
    double backEndExpectedAt(qsizetype row)
    {
        // The row must have its server number by now, so this is called after a drain. It compares
        // the back end's own arithmetic with the drawer kept here.
        goOnline();
        const qint64 shiftId = shiftRows().at(row).value("server_shift_id").toLongLong();
        return test::await(read(shiftRepositoryProvider).getXReport(shiftId, managerPin)).expectedCash;
    }

    // Where the last POST to a path matching `pattern` came, in arrival order.
    qsizetype lastPostTo(const QString& pattern) const
    {
        const QList<test::RecordedRequest> requests = _backend.requests();
        // Anchored at both ends, so /shifts matches an opening but not /shifts/41/close.
        const QRegularExpression path(QStringLiteral("^/api/pos/v1") + pattern + u'$');
        // Searched from the end because a request answered 503 is sent again, and its last arrival
        // is the one that took effect.
        for (qsizetype index = requests.size() - 1; index >= 0; --index) {
            if (requests[index].method == QLatin1String("POST") && path.match(requests[index].path).hasMatch()) {
                return index;
            }
        }
        return -1;
    }
};

class ClosesBehindQueuedWork : public ShiftWithAQueuedRefund,
                               public ::testing::WithParamInterface<CloseBehindWorkCase> { };

// A refund queued while the back end was away, then the shift closed with the
// back end answering, the next opened and a sale made in it. Before, the close
// went first and the refund reached the back end in the next shift: the closed
// shift's Z was short by the refund, and the next shift expected that much
// less than its drawer held.
TEST_P(ClosesBehindQueuedWork, EachShiftExpectsWhatItsDrawerHolds)
{
    // The refund must reach the back end before the close in each case, whether the close's own
    // drain delivers it or both wait in the outbox.
    const CloseBehindWorkCase& closing = GetParam();
    ASSERT_NO_FATAL_FAILURE(sellAndRefundWhileTheBackEndIsAway());
    std::shared_ptr<test::ReplyHold> hold;
    if (closing.refund == QueuedRefund::answeredBusy) {
        // This reply serves one request only, so the refund fails in the close's drain and goes
        // through when it is sent again later.
        _backend.queueReply("POST", "/orders/*/refund", failure(503, "Down for maintenance."));
    } else if (closing.refund == QueuedRefund::heldByARunningPass) {
        // Reading the service starts its first pass, which sends the refund and stops at the held
        // reply. Waiting for the hold makes sure that this pass is under way when the close
        // begins.
        hold = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/orders/*/refund"));
        read(outboxSyncServiceProvider);
        ASSERT_TRUE(test::waitUntil(hold.get(), &test::ReplyHold::requestHeld, [&hold] { return hold->isHolding(); }));
    }
    const double closingDrawer = drawerAt(0);
    // The float of 5000 plus the sale of 348 less the refund of 174 leaves 5174.
    ASSERT_DOUBLE_EQ(closingDrawer, 5000 + 348 - 174);

    const std::optional<CloseShiftResult> closed = test::await(shifts().closeShift(countedCash(closingDrawer)));
    // Released only once the close has returned, so the close had to finish while the other pass
    // was still waiting for its reply.
    if (hold) {
        hold->release();
    }
    ASSERT_TRUE(closed && closed->success && closed->zReport);
    // The offline message must appear exactly in the cases where the close had to queue behind the
    // refund.
    EXPECT_EQ(closed->message == QStringLiteral("Shift closed offline. Reconciliation queued for sync."),
              closing.isClosedHere);
    // The Z report is right here in either case: the refund is in its expected cash even if the
    // back end has not seen it yet.
    EXPECT_DOUBLE_EQ(closed->zReport->expectedCash, closingDrawer);
    _clock.advanceMs(1000);
    ASSERT_TRUE(test::await(shifts().openShift(5000)));
    // Opened here behind a close still queued; else at the back end.
    EXPECT_EQ(_backend.requestsTo("POST", "/shifts").size(), closing.isClosedHere ? 1 : 2);
    sellTwoNaan();
    _clock.advanceMs(61'000);
    drainOutbox();

    const qsizetype refunded = lastPostTo(QStringLiteral("/orders/\\d+/refund"));
    const qsizetype closedThere = lastPostTo(QStringLiteral("/shifts/\\d+/close"));
    // These two checks fix the order of arrival as refund, close, next opening. If the refund came
    // after the close, it would count against the wrong shift.
    EXPECT_LT(refunded, closedThere);
    EXPECT_LT(closedThere, lastPostTo(QStringLiteral("/shifts")));
    EXPECT_DOUBLE_EQ(backEndExpectedAt(0), closingDrawer);
    // The second shift took one sale and no refund, so it holds 5000 + 348 = 5348. The back end
    // must expect the same.
    EXPECT_DOUBLE_EQ(drawerAt(1), 5000 + 348);
    EXPECT_DOUBLE_EQ(backEndExpectedAt(1), drawerAt(1));
}

// The close goes straight to the back end only in the first case, where its drain empties the
// queue. In the other two the refund is still unsent.
INSTANTIATE_TEST_SUITE_P(
    Refunds, ClosesBehindQueuedWork,
    ::testing::Values(CloseBehindWorkCase{"sent by the drain before the close", QueuedRefund::sentByTheDrain, false},
                      CloseBehindWorkCase{"answered 503 by the drain", QueuedRefund::answeredBusy, true},
                      CloseBehindWorkCase{"held by a pass already running", QueuedRefund::heldByARunningPass, true}));

// The other ways a shift ends close it at the back end as well.
enum class ShiftEnd { handover, wasteClose };

// Pairs a way of ending the shift with the route it posts to. The star in the route stands for the
// shift's number.
struct ShiftEndCase {
    const char* name;
    ShiftEnd end;
    const char* path;
};

void PrintTo(const ShiftEndCase& value, std::ostream* out)
{
    *out << value.name;
}

// Applies the rule tested above for the close to the handover and the waste close.
class ShiftEndsBehindQueuedWork : public ShiftWithAQueuedRefund, public ::testing::WithParamInterface<ShiftEndCase> { };

// The drain the shift's end runs first is answered 503: the end waits in the
// outbox behind the refund, so the refund lands in the shift that paid it.
TEST_P(ShiftEndsBehindQueuedWork, GoAfterTheRefundTheirDrawerPaid)
{
    // Ends the shift while its refund is still queued, then checks that the end waited and that
    // both arrived in the right order.
    ASSERT_NO_FATAL_FAILURE(sellAndRefundWhileTheBackEndIsAway());
    _backend.queueReply("POST", "/orders/*/refund", failure(503, "Down for maintenance."));
    const double leavingDrawer = drawerAt(0);

    // The handover is confirmed with the incoming cashier's PIN, the waste close with a manager's.
    const bool isEnded = GetParam().end == ShiftEnd::handover
        ? test::await(shifts().handoverShift(hinaPin, 8, QStringLiteral("Hina Tariq")))
        : test::await(shifts().closeWaste(managerPin, QStringLiteral("Stale shift")));

    ASSERT_TRUE(isEnded);
    // Nothing has been posted to the route yet: the end was queued, although the back end could be
    // reached.
    EXPECT_TRUE(_backend.requestsTo("POST", GetParam().path).isEmpty());
    _clock.advanceMs(61'000);
    drainOutbox();
    const QString pattern = QString::fromLatin1(GetParam().path).replace(u'*', QStringLiteral("\\d+"));
    EXPECT_LT(lastPostTo(QStringLiteral("/orders/\\d+/refund")), lastPostTo(pattern));
    // The back end's figure for the ended shift must match the drawer as it was just before the
    // end, which is 5174 with the refund taken off.
    EXPECT_DOUBLE_EQ(backEndExpectedAt(0), leavingDrawer);
}

INSTANTIATE_TEST_SUITE_P(Ends, ShiftEndsBehindQueuedWork,
                         ::testing::Values(ShiftEndCase{"handover", ShiftEnd::handover, "/shifts/*/handover"},
                                           ShiftEndCase{"waste close", ShiftEnd::wasteClose, "/shifts/*/close-waste"}),
                         test::paramCaseName<ShiftEndCase>);

// Runs one paid-out through an accepting, a refusing, a failing and an unreachable back end.
class CashDrops : public ShiftNotifierTest, public ::testing::WithParamInterface<Answer> { };

// A paid-out of 500 must lower the drawer once, however it is delivered: at once, later through
// the outbox, or not at all after a refusal.
TEST_P(CashDrops, APaidOutLeavesTheDrawerOnceOnlineOrOffline)
{
    const ShiftSummary open = openOnline();
    answerWith(GetParam(), "POST", "/shifts/*/cash-drops");
    CashDropPayload payOut = cashDrop("paid_out", 500, managerPin);
    payOut.reasonCode = QStringLiteral("supplier_payment");
    payOut.reasonNotes = QStringLiteral("Ice delivery");

    std::optional<CashDropResult> result;
    if (GetParam() == Answer::refused) {
        // A refused drop throws, and the drawer below still holds its full 5000.
        EXPECT_EQ(test::failureOf(shifts().recordCashDrop(payOut)).message(), QString::fromLatin1(refusalMessage));
    } else {
        result = test::await(shifts().recordCashDrop(payOut));
    }

    const QList<SqlRow> local = shiftRows();
    const QList<OutboxItem> rows = queued();
    ASSERT_EQ(local.size(), 1);
    EXPECT_TRUE(shifts().state().hasActiveShift);
    if (GetParam() == Answer::refused) {
        EXPECT_EQ(shifts().state().errorMessage, QString::fromLatin1(refusalMessage));
        EXPECT_EQ(local[0].value("current_cash").toDouble(), 5000);
        EXPECT_TRUE(rows.isEmpty());
        return;
    }
    ASSERT_TRUE(result && result->success);
    EXPECT_FALSE(shifts().state().isLoading);
    // A back end that answers its shift (after refusing the drop with a 5xx)
    // gives the drawer its own figure until the queued drop reaches it.
    EXPECT_EQ(local[0].value("current_cash").toDouble(), GetParam() == Answer::serverError ? 5000 : 4500);
    if (GetParam() == Answer::accepted) {
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_EQ(sentKey("POST", "/shifts/*/cash-drops"), keyAt("cash_drop_"));
        // The back end keeps the total paid out as a positive amount, separate from the cash in
        // the drawer.
        EXPECT_EQ(backendShift()->paidOut, 500);
        return;
    }
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].actionType, QStringLiteral("cash_drop"));
    EXPECT_EQ(rows[0].clientUuid, keyAt("cash_drop_"));
    // The shift is named by server id, row id and uuid, as in a queued close, and the amount and
    // reasons are kept as entered.
    Json expected{{"shift_id", open.id},
                  {"local_shift_id", local[0].value("id").toLongLong()},
                  {"shift_uuid", QStringLiteral("server_shift_%1").arg(open.id).toStdString()},
                  {"type", "paid_out"},
                  {"amount", 500.0},
                  {"reason_code", "supplier_payment"},
                  {"reason_notes", "Ice delivery"}};
    Json stored = rows[0].payload;
    // The PIN is queued in sealed form, so only its prefix is checked. It is then removed, so that
    // the other fields can be compared exactly.
    EXPECT_TRUE(QString::fromStdString(stored.at("manager_pin").get<std::string>()).startsWith("sealed:v1:"));
    stored.erase("manager_pin");
    EXPECT_EQ(stored, expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, CashDrops,
                         ::testing::Values(Answer::accepted, Answer::refused, Answer::serverError,
                                           Answer::unreachable));

// The local row is closed while the notifier still holds the shift as open. The drop must then
// fail with a reason instead of queueing work for a shift that the store no longer counts as
// active.
TEST_F(ShiftNotifierTest, AnOfflineCashDropTheLocalStoreRefusesQueuesNothingAndSaysWhy)
{
    openOnline();
    // The shift was closed on this terminal behind the holder's back.
    rows(QStringLiteral("UPDATE local_shifts SET status = 'closed'"));
    goOffline();

    const std::optional<CashDropResult> result = test::await(shifts().recordCashDrop(cashDrop("paid_in", 300)));

    // A result is returned with success set to false. The local failure does not throw, unlike a
    // refusal by the back end.
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->success);
    EXPECT_EQ(shifts().state().errorMessage, QStringLiteral("No active shift found to record cash drop."));
    EXPECT_TRUE(queued().isEmpty());
}

// Runs the handover through all six answers, as the opening does, because a handover also creates
// a shift that needs a number.
class Handovers : public ShiftNotifierTest, public ::testing::WithParamInterface<Answer> { };

// A handover closes one shift and opens another in a single step, so the tests look at both rows:
// either both changes are made or neither is.
TEST_P(Handovers, TheIncomingCashierTakesTheDrawerOnlineOrOffline)
{
    const ShiftSummary departing = openOnline();
    answerWith(GetParam(), "POST", "/shifts/*/handover");

    const bool isHandedOver = test::await(shifts().handoverShift(hinaPin, 8, QStringLiteral("Hina Tariq")));

    const ShiftState& state = shifts().state();
    const QList<SqlRow> local = shiftRows();
    const QList<OutboxItem> rows = queued();
    if (GetParam() == Answer::refused) {
        // A refused handover returns false, as a refused opening does, and the departing cashier's
        // shift stays the active one.
        EXPECT_FALSE(isHandedOver);
        EXPECT_EQ(state.errorMessage, QString::fromLatin1(refusalMessage));
        EXPECT_EQ(state.activeShift->id, departing.id);
        ASSERT_EQ(local.size(), 1);
        EXPECT_EQ(local[0].value("status").toString(), QStringLiteral("open"));
        EXPECT_TRUE(rows.isEmpty());
        return;
    }
    EXPECT_TRUE(isHandedOver);
    EXPECT_EQ(state.errorMessage, std::nullopt);
    ASSERT_EQ(local.size(), 2);
    // The departing row gets a status of its own, different from a plain close, and the new row
    // takes over the drawer's 5000 as its cash.
    EXPECT_EQ(local[0].value("status").toString(), QStringLiteral("closed_handover"));
    EXPECT_EQ(local[1].value("status").toString(), QStringLiteral("open"));
    EXPECT_EQ(local[1].value("user_name").toString(), QStringLiteral("Hina Tariq"));
    EXPECT_EQ(local[1].value("current_cash").toDouble(), 5000);
    EXPECT_EQ(state.activeShift->userName, QStringLiteral("Hina Tariq"));
    if (GetParam() == Answer::accepted) {
        // The incoming shift has a number of its own, higher than the departing one's, and it is
        // stored in the local row as well.
        EXPECT_EQ(state.activeShift->id, local[1].value("server_shift_id").toLongLong());
        EXPECT_GT(state.activeShift->id, departing.id);
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_EQ(sentKey("POST", "/shifts/*/handover"), keyAt("handover_"));
        return;
    }
    // Until the drain brings a number, the new shift is tied to its local row.
    EXPECT_EQ(state.activeShift->localRowId, local[1].value("id").toLongLong());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].actionType, QStringLiteral("shift_handover"));
    EXPECT_EQ(rows[0].clientUuid, keyAt("handover_"));
    // The queued item names the departing shift and the incoming staff member, the two things the
    // back end needs to repeat the handover.
    EXPECT_EQ(rows[0].payload.at("shift_id"), departing.id);
    EXPECT_EQ(rows[0].payload.at("incoming_staff_id"), 8);
}

INSTANTIATE_TEST_SUITE_P(Answers, Handovers,
                         ::testing::Values(Answer::accepted, Answer::refused, Answer::serverError, Answer::rateLimited,
                                           Answer::unnumbered, Answer::unreachable));

// Offline, the PIN is checked on this terminal. A wrong one must stop the handover before a row is
// written or anything is queued.
TEST_F(ShiftNotifierTest, AnOfflineHandoverWithAWrongPinChangesNothing)
{
    openOnline();
    goOffline();

    EXPECT_FALSE(test::await(shifts().handoverShift(QStringLiteral("0000"), 8, QStringLiteral("Hina Tariq"))));

    EXPECT_EQ(shifts().state().errorMessage, QStringLiteral("Invalid staff PIN for incoming cashier."));
    EXPECT_EQ(shiftRows().size(), 1);
    EXPECT_TRUE(queued().isEmpty());
}

// Runs the waste close with the same four answers as the ordinary close.
class WasteCloses : public ShiftNotifierTest, public ::testing::WithParamInterface<Answer> { };

// Closing a stale shift must end it here unless the back end refuses. An undelivered close is
// queued as an action type of its own.
TEST_P(WasteCloses, AStaleShiftIsClosedOnlineOrOffline)
{
    openOnline();
    answerWith(GetParam(), "POST", "/shifts/*/close-waste");

    bool isClosed = false;
    if (GetParam() == Answer::refused) {
        // A refusal throws, as it does for the ordinary close, and the local row stays open.
        EXPECT_EQ(test::failureOf(shifts().closeWaste(managerPin, QStringLiteral("Stale shift"))).message(),
                  QString::fromLatin1(refusalMessage));
    } else {
        isClosed = test::await(shifts().closeWaste(managerPin, QStringLiteral("Stale shift")));
    }

    const ShiftState& state = shifts().state();
    const QList<SqlRow> local = shiftRows();
    const QList<OutboxItem> rows = queued();
    ASSERT_EQ(local.size(), 1);
    if (GetParam() == Answer::refused) {
        EXPECT_TRUE(state.hasActiveShift);
        EXPECT_EQ(local[0].value("status").toString(), QStringLiteral("open"));
        EXPECT_TRUE(rows.isEmpty());
        return;
    }
    EXPECT_TRUE(isClosed);
    EXPECT_FALSE(state.isLoading);
    EXPECT_EQ(state.errorMessage, std::nullopt);
    // A back end that answered with a 5xx still holds the shift open until the
    // queued close reaches it; the check after the close keeps it closed here.
    EXPECT_FALSE(state.hasActiveShift);
    EXPECT_FALSE(state.activeShift.has_value());
    EXPECT_EQ(local[0].value("status").toString(), QStringLiteral("closed"));
    if (GetParam() == Answer::accepted) {
        EXPECT_TRUE(rows.isEmpty());
        return;
    }
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].actionType, QStringLiteral("shift_close_waste"));
    EXPECT_EQ(rows[0].clientUuid, keyAt("waste_"));
    if (GetParam() != Answer::unreachable) {
        // The failed request and its queued copy share one key, so the back end can tell that they
        // are the same close.
        EXPECT_EQ(sentKey("POST", "/shifts/*/close-waste"), rows[0].clientUuid);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, WasteCloses,
                         ::testing::Values(Answer::accepted, Answer::refused, Answer::serverError,
                                           Answer::unreachable));

// Covers the two ends of the range, a back end that takes the waste close at once and one that
// gets it later.
class WasteClosesOfOpenTabs : public ShiftNotifierTest, public ::testing::WithParamInterface<Answer> { };

// A tab left on the register or parked there could otherwise be settled
// into an order the close wrote off, in a shift already closed.
TEST_P(WasteClosesOfOpenTabs, ClearTheirTicketsWithoutAWord)
{
    // Sets up two unpaid tabs, one parked and one recalled into the cart, then writes the shift
    // off. Both tickets must be gone, and both orders must be voided here and at the back end.
    openOnline();
    CartNotifier& cart = read(cartProvider);
    const qint64 parkedTab = fireTab("5");
    cart.parkTicket();
    const qint64 recalledTab = fireTab("4");
    const OrderDetail recalled =
        test::await(read(orderRepositoryProvider).getOrderDetails(recalledTab, cart.state().offlineClientUuid));
    // Clearing and loading the order again turns the tab from one just rung up into a recalled
    // order, which is the state checked after the close.
    cart.clearCart();
    cart.loadFromOrderDetail(recalled);
    ASSERT_GT(parkedTab, 0);
    ASSERT_GT(recalledTab, 0);
    answerWith(GetParam(), "POST", "/shifts/*/close-waste");

    ASSERT_TRUE(test::await(shifts().closeWaste(managerPin, QStringLiteral("End of Day Store Closeout"))));

    EXPECT_TRUE(cart.state().items.isEmpty());
    EXPECT_FALSE(cart.state().isRecalledOrder);
    EXPECT_FALSE(cart.parkedTicket().has_value());
    // The tickets go without a message to the cashier, so no notice may be waiting.
    EXPECT_EQ(cart.takeNotice(), std::nullopt);
    // While the close is only queued, the back end still counts the tabs as unpaid. The drain
    // delivers it before the statuses are compared.
    if (GetParam() == Answer::unreachable) {
        drainOutbox();
    }
    for (const qint64 tab : {parkedTab, recalledTab}) {
        const QList<SqlRow> local =
            rows(QStringLiteral("SELECT payment_status FROM local_orders WHERE server_order_id = ?"), {tab});
        ASSERT_EQ(local.size(), 1) << tab;
        EXPECT_EQ(local[0].value("payment_status").toString(), QStringLiteral("voided")) << tab;
        EXPECT_EQ(backendPaymentStatus(tab), QStringLiteral("voided")) << tab;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, WasteClosesOfOpenTabs, ::testing::Values(Answer::accepted, Answer::unreachable));

// Describes where a shift is open and whether the back end can be asked, followed by what the
// check should then report.
struct CheckCase {
    const char* name;
    // When set, the opening is still queued, and isOpenAtBackEnd is not used to close anything.
    bool opensOffline;
    bool isOpenAtBackEnd;
    // When false, the local row is marked closed directly in the database, without the notifier
    // knowing.
    bool isOpenHere;
    bool reachesBackEnd;
    bool expectedActive;
    // Set where the check could verify nothing: the shift already shown stays, together with the
    // error.
    bool expectsError;
};

void PrintTo(const CheckCase& check, std::ostream* out)
{
    *out << check.name;
}

class ShiftChecks : public ShiftNotifierTest, public ::testing::WithParamInterface<CheckCase> { };

// Brings both places into the state the case asks for, runs one check and compares the result. The
// notifier starts with the shift held, so a case that expects none shows that the check removed
// it.
TEST_P(ShiftChecks, FindTheOpenShiftAtTheBackEndElseHere)
{
    const ShiftSummary open = GetParam().opensOffline ? openOffline() : openOnline();
    if (!GetParam().opensOffline && !GetParam().isOpenAtBackEnd) {
        // Closes through the repository, not the notifier, so the back end's shift ends while the
        // notifier and the local row still have it open.
        ASSERT_TRUE(test::await(read(shiftRepositoryProvider).closeShift(open.id, countedCash(5000))).success);
    }
    if (!GetParam().isOpenHere) {
        rows(QStringLiteral("UPDATE local_shifts SET status = 'closed'"));
    }
    if (!GetParam().reachesBackEnd) {
        goOffline();
    }

    test::await(shifts().checkCurrentShift());

    const ShiftState& state = shifts().state();
    EXPECT_TRUE(state.hasChecked);
    EXPECT_FALSE(state.isLoading);
    EXPECT_EQ(state.hasActiveShift, GetParam().expectedActive);
    EXPECT_EQ(state.activeShift.has_value(), GetParam().expectedActive);
    EXPECT_EQ(state.errorMessage.has_value(), GetParam().expectsError);
}

// When the back end can be reached, its answer decides, except for a shift whose opening it has
// not received. When it cannot, the local row decides, and without one the held shift is kept.
INSTANTIATE_TEST_SUITE_P(
    Places, ShiftChecks,
    ::testing::Values(CheckCase{"open at the back end", false, true, true, true, true, false},
                      CheckCase{"closed at the back end drops the shift", false, false, true, true, false, false},
                      // Its opening still waits in the outbox: the back end cannot know it.
                      CheckCase{"opened offline, not yet sent", true, false, true, true, true, false},
                      CheckCase{"unreachable, open here", false, true, true, false, true, false},
                      // Unverified: the shift already shown stays, with the failure.
                      CheckCase{"unreachable, nothing here", false, true, false, false, true, true}));

// Shift work of this terminal the back end has not had yet: its answer is out
// of date, so the local store's shift stands and nothing of the answer is kept.
struct UnsentShiftWorkCase {
    const char* name;
    // When set, the terminal already has a newer open shift, which the check has to keep.
    // Otherwise it must go on showing no shift.
    bool opensNextShiftOffline;
};

void PrintTo(const UnsentShiftWorkCase& check, std::ostream* out)
{
    *out << check.name;
}

class ShiftChecksWithUnsentShiftWork : public ShiftNotifierTest,
                                       public ::testing::WithParamInterface<UnsentShiftWorkCase> { };

// Closes a shift offline, reconnects without draining and runs a check. The back end still reports
// the closed shift as open, and that answer must change neither the state nor the rows.
TEST_P(ShiftChecksWithUnsentShiftWork, KeepTheLocalShiftWhileTheBackEndHoldsTheClosedOneOpen)
{
    const ShiftSummary closing = openOnline();
    goOffline();
    ASSERT_TRUE(test::await(shifts().closeShift(countedCash(5000))));
    std::optional<ShiftSummary> next;
    if (GetParam().opensNextShiftOffline) {
        // The second opening needs a later time, or its key would be the same as the first one's.
        _clock.advanceMs(1000);
        ASSERT_TRUE(test::await(shifts().openShift(3000)));
        next = shifts().state().activeShift;
    }
    goOnline();
    // Confirms that the two sides disagree before the check runs; without that the test would
    // prove nothing.
    ASSERT_EQ(backendShift()->id, closing.id);
    const QList<SqlRow> before = shiftRows();

    test::await(shifts().checkCurrentShift());

    const ShiftState& state = shifts().state();
    EXPECT_EQ(state.hasActiveShift, next.has_value());
    EXPECT_EQ(state.activeShift, next);
    EXPECT_EQ(state.errorMessage, std::nullopt);
    // Compares entire rows, so even a refreshed cash figure from the outdated answer would be
    // noticed.
    EXPECT_EQ(shiftRows(), before);
    EXPECT_EQ(shiftRows().at(0).value("status").toString(), QStringLiteral("closed"));
}

INSTANTIATE_TEST_SUITE_P(Queues, ShiftChecksWithUnsentShiftWork,
                         ::testing::Values(UnsentShiftWorkCase{"a close queued", false},
                                           UnsentShiftWorkCase{"a close and the next opening queued", true}));

// Nothing waits, yet the back end still holds open a shift closed here (its
// close was given up): caching its answer does not reopen the row, and the
// shift is not shown as open.
TEST_F(ShiftNotifierTest, ABackEndShiftClosedHereIsNeitherReopenedNorShown)
{
    openOnline();
    // Changes only the database, so nothing is queued that could explain the difference between
    // the terminal and the back end.
    rows(QStringLiteral("UPDATE local_shifts SET status = 'closed'"));

    test::await(shifts().checkCurrentShift());

    EXPECT_FALSE(shifts().state().hasActiveShift);
    EXPECT_EQ(shifts().state().activeShift, std::nullopt);
    EXPECT_EQ(shifts().state().errorMessage, std::nullopt);
    EXPECT_EQ(shiftRows().at(0).value("status").toString(), QStringLiteral("closed"));
}

// The drain numbers a shift opened offline: the held shift takes the number at
// once, as the top bar and every later request read it.
// How the shift this terminal holds came to wait in the queue for its number.
enum class QueuedShift { openedOffline, openingMetByA503, handedOverOffline, closedAndReopenedOffline };

// Names one of the ways above in which a held shift comes to have no number yet.
struct QueuedShiftCase {
    const char* name;
    QueuedShift way;
};

void PrintTo(const QueuedShiftCase& value, std::ostream* out)
{
    *out << value.name;
}

// Shared by two suites, each of which picks three of the four ways to queue a shift.
class ShiftsNumberedByTheDrain : public ShiftNotifierTest, public ::testing::WithParamInterface<QueuedShiftCase> {
protected:
    // Each branch ends with the back end reachable and an open shift held that only the queue
    // knows. The caller then decides when to drain.
    ShiftSummary queueTheShift()
    {
        switch (GetParam().way) {
        case QueuedShift::openedOffline:
            return openOffline();
        case QueuedShift::openingMetByA503:
            // The reply is used up by this opening, so the drain's repeat meets the back end's
            // normal answer.
            _backend.queueReply("POST", "/shifts", failure(503, "Down for maintenance."));
            EXPECT_TRUE(test::await(shifts().openShift(5000)));
            break;
        case QueuedShift::handedOverOffline:
            openOnline();
            goOffline();
            EXPECT_TRUE(test::await(shifts().handoverShift(hinaPin, 8, QStringLiteral("Hina Tariq"))));
            goOnline();
            break;
        case QueuedShift::closedAndReopenedOffline:
            openOnline();
            goOffline();
            EXPECT_TRUE(test::await(shifts().closeShift(countedCash(5000))));
            // Without this step the second opening would get the same shift_uuid_ key as the
            // first.
            _clock.advanceMs(1000);
            EXPECT_TRUE(test::await(shifts().openShift(3000)));
            goOnline();
            break;
        }
        return shifts().state().activeShift.value_or(ShiftSummary{});
    }

    // Builds the top bar's model from the live sign-in, shift and link states. The other sources
    // are left empty, since only the till text is read.
    QString tillShownOnTheTopBar()
    {
        const RegisterTopBarSources sources{.auth = read(authProvider).state(),
                                            .terminalName = {},
                                            .terminalId = {},
                                            .tenantHost = {},
                                            .shift = shifts().state(),
                                            .unpaidOrdersCount = 0,
                                            .outbox = {},
                                            .connectivity = read(connectivityStatusProvider).state()};
        return RegisterTopBarModel::stateFor(sources, false).tillText;
    }

    // A request without the field gives a null value, which cannot equal a shift number, so a
    // missing id fails the comparison.
    static Json shiftIdSentBy(const test::RecordedRequest& request) { return request.json().value("shift_id", Json()); }
};

// Once the drain numbers the shift, the held shift, the top bar and every
// request that names the shift carry the back end's number, never the row key.
TEST_P(ShiftsNumberedByTheDrain, NameTheBackEndsNumberEverywhere)
{
    const ShiftSummary queuedShift = queueTheShift();
    // Shows that the shift is still unnumbered: its id is just the key of its local row.
    ASSERT_EQ(queuedShift.id, queuedShift.localRowId);

    drainOutbox();

    const qint64 serverId = backendShift()->id;
    // If the two numbers happened to be equal, the checks below could not tell a row key from the
    // back end's id.
    ASSERT_NE(serverId, queuedShift.localRowId);
    // The held shift follows the drain through a change signal, which can come after drainOutbox
    // has returned, so the test waits for it.
    ASSERT_TRUE(test::waitUntil(&shifts(), &NotifierBase::changed,
                                [&] { return shifts().state().activeShift->id == serverId; }));
    const ShiftSummary& held = *shifts().state().activeShift;
    EXPECT_EQ(held.serverShiftId, serverId);
    // Only the number is filled in. The row and the uuid stay the same, so it is still the same
    // shift and not a second one.
    EXPECT_EQ(held.localRowId, queuedShift.localRowId);
    EXPECT_EQ(held.shiftUuid, queuedShift.shiftUuid);
    EXPECT_EQ(tillShownOnTheTopBar(), QStringLiteral("Till #%1").arg(serverId));

    // From here on, a sale, a kitchen order, a cash drop and an X report are sent one after
    // another. The first two carry the shift in the body, the last two in the path.
    sellTwoNaan();
    EXPECT_EQ(shiftIdSentBy(_backend.requestsTo("POST", "/orders").last()), serverId);
    fireTab("T4");
    EXPECT_EQ(shiftIdSentBy(_backend.requestsTo("POST", "/orders").last()), serverId);
    ASSERT_TRUE(test::await(shifts().recordCashDrop(cashDrop("paid_in", 200))));
    EXPECT_EQ(_backend.requestsTo("POST", "/shifts/*/cash-drops").last().path,
              QStringLiteral("/api/pos/v1/shifts/%1/cash-drops").arg(serverId));
    ASSERT_TRUE(test::await(shifts().getXReport(managerPin)).has_value());
    EXPECT_EQ(_backend.requestsTo("GET", "/shifts/*/x-report").last().path,
              QStringLiteral("/api/pos/v1/shifts/%1/x-report").arg(serverId));
}

INSTANTIATE_TEST_SUITE_P(Queues, ShiftsNumberedByTheDrain,
                         ::testing::Values(QueuedShiftCase{"opened offline", QueuedShift::openedOffline},
                                           QueuedShiftCase{"opening met by a 503", QueuedShift::openingMetByA503},
                                           QueuedShiftCase{"handed over offline", QueuedShift::handedOverOffline}),
                         test::paramCaseName<QueuedShiftCase>);

// The back end answered the check before a pass sent this terminal's shift
// work, and the answer is read after that pass: it is out of date. The check
// keeps the shift the local store holds open, numbered by that pass, and the
// next sale goes into it.
class ChecksAnsweredBeforeAPass : public ShiftsNumberedByTheDrain { };

TEST_P(ChecksAnsweredBeforeAPass, KeepTheShiftTheQueuedWorkOpened)
{
    // Holds the back end's answer to a check, drains the queue in the meantime and then lets the
    // outdated answer through.
    const ShiftSummary queuedShift = queueTheShift();
    const auto answer = _backend.holdNext("GET", "/shifts/current");
    // The check is started but not awaited, so its request is on the way while the test carries on
    // with the drain.
    QCoro::Task<> check = shifts().checkCurrentShift();
    ASSERT_TRUE(test::waitUntil(answer.get(), &test::ReplyHold::requestHeld, [&] { return answer->isHolding(); }));
    drainOutbox();
    // The answer was made before the drain, so it does not know the shift that the drain has just
    // delivered.
    answer->release();
    test::await(std::move(check));

    // Read directly from the local store, to have something to compare the notifier's state with
    // that does not come from the notifier.
    const std::optional<ShiftSummary> open = test::await(read(localShiftRepositoryProvider).getActiveShift());
    ASSERT_TRUE(open.has_value());
    ASSERT_EQ(open->localRowId, queuedShift.localRowId);
    const qint64 serverId = backendShift()->id;
    EXPECT_EQ(open->serverShiftId, serverId);
    const ShiftState& state = shifts().state();
    EXPECT_TRUE(state.hasActiveShift);
    EXPECT_EQ(state.activeShift, open);
    EXPECT_EQ(state.errorMessage, std::nullopt);
    EXPECT_EQ(tillShownOnTheTopBar(), QStringLiteral("Till #%1").arg(serverId));
    // A sale made after the check shows that the kept shift can be used and is sent under its new
    // number.
    sellTwoNaan();
    EXPECT_EQ(shiftIdSentBy(_backend.requestsTo("POST", "/orders").last()), serverId);
}

INSTANTIATE_TEST_SUITE_P(Queues, ChecksAnsweredBeforeAPass,
                         ::testing::Values(QueuedShiftCase{"opened offline", QueuedShift::openedOffline},
                                           QueuedShiftCase{"closed and the next opened offline",
                                                           QueuedShift::closedAndReopenedOffline},
                                           QueuedShiftCase{"handed over offline", QueuedShift::handedOverOffline}),
                         test::paramCaseName<QueuedShiftCase>);

// An X report comes from the back end when it answers and from local records when it is out of
// reach. A wrong PIN counts as an answer.
TEST_F(ShiftNotifierTest, XReportsComeFromTheBackEndElseFromHere)
{
    openOnline();

    const std::optional<XReportData> online = test::await(shifts().getXReport(managerPin));
    ASSERT_TRUE(online.has_value());
    EXPECT_FALSE(online->isOffline);
    EXPECT_EQ(online->auditedByName, QStringLiteral("Sana Raza"));

    // A 403 must reach the caller as a failure. Falling back to the local report would get round
    // the PIN check.
    EXPECT_EQ(test::failureOf(shifts().getXReport(QStringLiteral("999999"))).status(), 403);
    EXPECT_EQ(shifts().state().errorMessage, QStringLiteral("Manager PIN is invalid."));

    goOffline();
    const std::optional<XReportData> local = test::await(shifts().getXReport(managerPin));
    ASSERT_TRUE(local.has_value());
    // A local report cannot name the manager as the back end does, so it carries a general label
    // instead.
    EXPECT_EQ(local->auditedByName, QStringLiteral("Manager (Offline)"));
    EXPECT_EQ(local->openingFloat, 5000);
}

// The drain numbers a shift opened offline; until then nothing names it to
// the back end, and afterwards only by the back end's own id.
TEST_F(ShiftNotifierTest, AShiftOpenedOfflinePutsNoRowKeyInARequestPath)
{
    const ShiftSummary opened = openOffline();
    ASSERT_EQ(opened.localRowId, opened.id);

    // The back end can be reached here, but the shift has no number for the path, so the drop is
    // queued behind the opening and no request is made.
    const auto beforeDrain = test::await(shifts().recordCashDrop(cashDrop("paid_in", 200)));
    ASSERT_TRUE(beforeDrain && beforeDrain->success);
    EXPECT_TRUE(_backend.requestsTo("POST", "/shifts/*/cash-drops").isEmpty());
    drainOutbox();
    // Gives the second drop a key of its own; at the same instant the two could be taken for one.
    _clock.advanceMs(1000);
    const auto afterDrain = test::await(shifts().recordCashDrop(cashDrop("paid_in", 300)));
    ASSERT_TRUE(afterDrain && afterDrain->success);

    const qint64 serverId = backendShift()->id;
    ASSERT_NE(serverId, opened.id);
    QStringList shiftPaths;
    for (const test::RecordedRequest& request : _backend.requests()) {
        if (request.path.contains(QStringLiteral("/shifts/")) && !request.path.endsWith(QStringLiteral("/current"))) {
            // The path starts with a slash, so section 0 is empty and section 4 is the part after
            // v1: /api/pos/v1/shifts/41/cash-drops becomes shifts/41/cash-drops. Checks of the
            // current shift are left out above.
            shiftPaths.append(request.method + u' ' + request.path.section(u'/', 4));
        }
    }
    EXPECT_EQ(shiftPaths,
              (QStringList{QStringLiteral("POST shifts/%1/cash-drops").arg(serverId),
                           QStringLiteral("POST shifts/%1/cash-drops").arg(serverId)}));
    // The drop of 200 from the queue and the one of 300 sent directly add up to 500, so both were
    // counted, and once each.
    EXPECT_EQ(backendShift()->paidIn, 500);
}

// The back end did the work; its reply was lost on the way. The outbox sends
// the work again under the same key and the back end does not do it twice.
TEST_F(ShiftNotifierTest, ALateReplyToAnOpenOrACashDropLeavesEachEffectOnceAfterTheDrain)
{
    // Sits between the client and the back end: requests get through, but replies are lost, so the
    // terminal takes work that was done for work that failed.
    test::ReplyDroppingProxy proxy(_backend.port());
    pointApiAt(proxy.port());
    ASSERT_TRUE(test::await(shifts().openShift(5000)));
    drainOutbox();
    // The drain pointed the address straight at the back end, so the proxy has to be put in the
    // way again for the drop.
    pointApiAt(proxy.port());
    _clock.advanceMs(1000);
    const auto drop = test::await(shifts().recordCashDrop(cashDrop("paid_in", 300)));
    ASSERT_TRUE(drop && drop->success);
    drainOutbox();

    const std::optional<ShiftSummary> atBackEnd = backendShift();
    ASSERT_TRUE(atBackEnd.has_value());
    EXPECT_EQ(atBackEnd->paidIn, 300);
    // The float of 5000 and a single paid-in of 300. A drop counted twice would give 5600.
    EXPECT_EQ(atBackEnd->expectedCash, 5300);
    EXPECT_EQ(shiftRows().at(0).value("server_shift_id").toLongLong(), atBackEnd->id);
    // The client may have repeated a request whose connection dropped: every
    // copy carries the one key.
    for (const char* path : {"/shifts", "/shifts/*/cash-drops"}) {
        // A set keeps equal keys once, so its size is 1 however often the request was repeated.
        // The second check makes sure that this one key is not empty.
        QSet<QString> keys;
        for (const test::RecordedRequest& request : _backend.requestsTo("POST", path)) {
            keys.insert(request.headers.value("x-idempotency-key"));
        }
        EXPECT_EQ(keys.size(), 1) << path;
        EXPECT_FALSE(keys.contains(QString())) << path;
    }
}

// The same at the shift's end: a handover and a close whose replies are lost
// are each done once, and the incoming shift gets the back end's id.
TEST_F(ShiftNotifierTest, ALateReplyToAHandoverOrACloseLeavesEachEffectOnceAfterTheDrain)
{
    // The first shift is opened without the proxy, so only the handover and the close lose their
    // replies.
    openOnline();
    test::ReplyDroppingProxy proxy(_backend.port());
    pointApiAt(proxy.port());
    _clock.advanceMs(1000);
    ASSERT_TRUE(test::await(shifts().handoverShift(hinaPin, 8, QStringLiteral("Hina Tariq"))));
    drainOutbox();
    const std::optional<ShiftSummary> incoming = backendShift();
    ASSERT_TRUE(incoming.has_value());
    // The back end already has Hina Tariq's shift, which shows that the handover was carried out
    // although its reply never came.
    EXPECT_EQ(incoming->userId, 8);
    pointApiAt(proxy.port());
    _clock.advanceMs(1000);
    const auto closed = test::await(shifts().closeShift(countedCash(5000)));
    ASSERT_TRUE(closed && closed->success);
    drainOutbox();

    // No shift is left open, so the repeated handover did not open another one behind the one that
    // was closed.
    EXPECT_FALSE(backendShift().has_value());
    const QList<SqlRow> local = shiftRows();
    ASSERT_EQ(local.size(), 2);
    // The incoming shift was stored without a number when the reply was lost. It must have been
    // given the back end's id by the drain.
    EXPECT_EQ(local[1].value("server_shift_id").toLongLong(), incoming->id);
    EXPECT_EQ(local[1].value("status").toString(), QStringLiteral("closed"));
    for (const char* path : {"/shifts/*/handover", "/shifts/*/close"}) {
        QSet<QString> keys;
        for (const test::RecordedRequest& request : _backend.requestsTo("POST", path)) {
            keys.insert(request.headers.value("x-idempotency-key"));
        }
        EXPECT_EQ(keys.size(), 1) << path;
        EXPECT_FALSE(keys.contains(QString())) << path;
    }
}

// A check that was asked before an opening and answered after it says there is no shift. Taking
// that answer would remove the shift just opened.
TEST_F(ShiftNotifierTest, ACheckAnsweredAfterAnOpenChangesNothing)
{
    _backend.queueReply("GET", "/shifts/current",
                        test::ScriptedReply{.body = {{"has_active_shift", false}, {"shift", nullptr}}, .isHeld = true});
    QCoro::Task<> check = shifts().checkCurrentShift();
    // Makes sure the request has arrived before the shift is opened, so the held answer really is
    // the older of the two.
    ASSERT_TRUE(_backend.waitForRequests("GET", "/shifts/current"));

    ASSERT_TRUE(test::await(shifts().openShift(5000)));
    const ShiftState opened = shifts().state();
    _backend.releaseHeldReplies();
    test::await(std::move(check));

    // Compares the entire state, so not even a loading flag or an error may be left over from the
    // late answer.
    EXPECT_EQ(shifts().state(), opened);
    EXPECT_TRUE(shifts().state().hasActiveShift);
}

// Queued till actions hold PINs; none of them reaches the database's files in
// the clear.
TEST_F(ShiftNotifierTest, NoPinIsStoredInTheClear)
{
    // Queues three actions that carry a PIN, then searches the raw database files for the digits.
    openOnline();
    goOffline();
    ASSERT_TRUE(test::await(shifts().recordCashDrop(cashDrop("paid_out", 100, managerPin))));
    ASSERT_TRUE(test::await(shifts().handoverShift(hinaPin, 8, QStringLiteral("Hina Tariq"))));
    // The paid-out of 100 leaves 4900 of the 5000 handed over, so the count matches the drawer.
    ASSERT_TRUE(test::await(shifts().closeShift(countedCash(4900, managerPin))));
    ASSERT_EQ(queued().size(), 3);
    const QString path = _folder.appDataPath() + QStringLiteral("/databases/kestro_pos_local.db");

    // Drops the database service, so that the files are read after its work on them has ended.
    _container.invalidate(localDatabaseServiceProvider);

    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        QFile stored(file);
        // The two side files need not exist once the database is closed, so a missing one is
        // skipped.
        if (!stored.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray bytes = stored.readAll();
        EXPECT_FALSE(bytes.contains(managerPin.toUtf8())) << file.toStdString();
        EXPECT_FALSE(bytes.contains(hinaPin.toUtf8())) << file.toStdString();
    }
    // Guards against an empty pass: if the path were wrong, each file would be skipped above and
    // nothing would have been searched.
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
