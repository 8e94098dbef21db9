// The outbox action senders over the real HTTP client, database and fake back
// end: what each row sends, where, with which ids and headers, and the status
// it is left with.
#include "pos/services/outbox_action_sender.h"

#include "core/models/customer_model.h"
#include "dev_backend/replies.h"
#include "pos/services/outbox_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using test::await;
using test::ScriptedReply;

// Has the prefix of a sealed PIN, so it is taken for one, but opening it fails.
const QString unopenablePin = QStringLiteral("sealed:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");

// Gives the tests the two routes a row can take: order creations go together through sendBatch(),
// everything else goes one row at a time through send(). Both look the row up by its client key at
// the moment of the call, so a test must queue the row and set its earlier failures first.
class OutboxSenderTest : public test::OutboxFixture {
protected:
    void sendBatch(const QStringList& clientUuids)
    {
        QList<OutboxItem> rows;
        for (const QString& clientUuid : clientUuids) {
            rows.append(item(clientUuid));
        }
        // What is sent is the list that take() hands back, not the rows read above, just as in
        // send().
        await(_sender->processBatchOrders(await(_sender->take(rows))));
    }

    // Taken as a pass takes it, then sent.
    void send(const QString& clientUuid)
    {
        // If take() hands back nothing, the loop sends nothing and the row keeps the status it
        // had.
        for (const OutboxItem& row : await(_sender->take({item(clientUuid)}))) {
            await(_sender->processSingleItem(row));
        }
    }

    QList<test::RecordedRequest> batches() const
    {
        // Paths are asked for without the /api/pos/v1 prefix that a recorded request's own path
        // carries; a * stands for an id within the path.
        return _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/sync"));
    }

    // The PIN goes in as given, so a caller can pass a good one, a wrong one or one that cannot be
    // opened.
    static Json voidPayload(qint64 orderId, const QString& pin)
    {
        return Json{{"order_id", orderId},
                    {"reason_note", "Customer Walkout"},
                    {"reason_code", "walkout"},
                    {"global_restock", true},
                    {"pin", pin.toStdString()}};
    }
};

// Batch of new orders ----------------------------------------------------------

TEST_F(OutboxSenderTest, ABatchAnswerIsAppliedOrderByOrder)
{
    for (const char* key : {"ord_a", "ord_b", "ord_c", "ord_d", "ord_e"}) {
        storeOfflineOrder(QString::fromLatin1(key));
    }
    // Queued before its order has a server id: it names the order only by client key and the line
    // only by menu id. The batch answer has to fill in both.
    queue(QStringLiteral("order_refund"), QStringLiteral("refund_ord_a_1"),
          Json{{"order_client_uuid", "ord_a"},
               {"client_uuid", "ord_a"},
               {"items", Json::array({Json{{"menu_id", 101}, {"quantity", 1}}})}});
    // The two counts sit on either side of the limit: a rejection takes ord_c from 2 failures to 3
    // and leaves it to be retried, while for ord_d, with 4 behind it, this is the fifth attempt
    // and the last.
    setFailures(QStringLiteral("ord_c"), 2, _clock.now());
    setFailures(QStringLiteral("ord_d"), 4, _clock.now());
    const Json lineItems = Json::array({Json{{"line_index", 0}, {"menu_id", 101}, {"order_menu_id", 9101}}});
    // The entries differ in shape on purpose. The one for ord_b spells its fields clientUuid and
    // order_id, and both spellings must be understood. The last one has an id but no client key,
    // so it belongs to no order, and ord_e gets no entry at all; its id 1 must not end up on ord_e
    // by position or by elimination.
    _backend.queueReply(
        QStringLiteral("POST"), QStringLiteral("/orders/sync"),
        replies::success(Json{{"results",
                               Json::array({
                                   Json{{"client_uuid", "ord_a"},
                                        {"status", "synced"},
                                        {"server_order_id", 9001},
                                        {"line_items", lineItems}},
                                   Json{{"clientUuid", "ord_b"}, {"status", "duplicate"}, {"order_id", 9002}},
                                   Json{{"client_uuid", "ord_c"}, {"status", "rejected"}},
                                   Json{{"client_uuid", "ord_d"}, {"status", "rejected"}},
                                   Json{{"status", "synced"}, {"server_order_id", 1}},
                               })}}));

    sendBatch({"ord_a", "ord_b", "ord_c", "ord_d", "ord_e"});

    ASSERT_EQ(batches().size(), 1);
    const test::RecordedRequest batch = batches().first();
    // The batch as a whole has no key of its own; each order inside is recognised by its
    // client_uuid.
    EXPECT_FALSE(batch.headers.contains(QStringLiteral("x-idempotency-key")));
    const Json orders = batch.json().at("orders");
    ASSERT_EQ(orders.size(), 5u);
    // Index 2 is the third key passed in, so the orders travel in the order they were given.
    EXPECT_EQ(orders[2].at("client_uuid"), "ord_c");
    EXPECT_EQ(orders[2].at("is_offline_sync"), true);

    EXPECT_EQ(item(QStringLiteral("ord_a")).status, QStringLiteral("synced"));
    EXPECT_EQ(await(_localOrders->getOrderByClientUuid(QStringLiteral("ord_a")))->serverOrderId, 9001);
    EXPECT_EQ(await(_localOrders->getOrderByClientUuid(QStringLiteral("ord_b")))->serverOrderId, 9002);
    EXPECT_EQ(item(QStringLiteral("ord_b")).status, QStringLiteral("synced"));
    const OutboxItem refund = item(QStringLiteral("refund_ord_a_1"));
    EXPECT_EQ(refund.payload.at("order_id"), 9001);
    EXPECT_EQ(refund.payload.at("items").at(0).at("order_menu_id"), 9101);

    const OutboxItem rejected = item(QStringLiteral("ord_c"));
    EXPECT_EQ(rejected.status, QStringLiteral("failed"));
    EXPECT_EQ(rejected.retryCount, 3);
    // The rejected entries carry no message, so the row gets this general text.
    EXPECT_EQ(rejected.errorMessage, QStringLiteral("Sync failed"));
    const OutboxItem givenUp = item(QStringLiteral("ord_d"));
    EXPECT_EQ(givenUp.status, QStringLiteral("dead_letter"));
    // Giving up leaves the count at 4: the fifth refusal shows in the status, not in the number.
    EXPECT_EQ(givenUp.retryCount, 4);
    EXPECT_EQ(givenUp.errorMessage, QStringLiteral("Sync failed"));
    // No entry numbers it: it goes again, and the back end answers a repeat
    // "duplicate" with its id.
    const OutboxItem unnumbered = item(QStringLiteral("ord_e"));
    EXPECT_EQ(unnumbered.status, QStringLiteral("failed"));
    EXPECT_EQ(unnumbered.retryCount, 1);
    EXPECT_FALSE(await(_localOrders->getOrderByClientUuid(QStringLiteral("ord_e")))->serverOrderId.has_value());
}

TEST_F(OutboxSenderTest, ARefusedBatchIsSentAgainOrderByOrder)
{
    storeOfflineOrder(QStringLiteral("ord_good_1"));
    storeOfflineOrder(QStringLiteral("ord_empty"), Json::array());
    storeOfflineOrder(QStringLiteral("ord_good_2"));
    // Only the first request gets this scripted refusal. The later ones are answered by the fake
    // back end itself, which takes the two good orders and turns down the empty one.
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/orders/sync"),
                        replies::failure(422, "ORDER_REJECTED", "The order has no items."));

    sendBatch({"ord_good_1", "ord_empty", "ord_good_2"});

    const auto sent = batches();
    // One request with all three orders, then one for each: 1 + 3 = 4.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].json().at("orders").size(), 3u);
    for (int alone = 1; alone < 4; ++alone) {
        EXPECT_EQ(sent[alone].json().at("orders").size(), 1u);
    }
    EXPECT_EQ(item(QStringLiteral("ord_good_1")).status, QStringLiteral("synced"));
    EXPECT_EQ(item(QStringLiteral("ord_good_2")).status, QStringLiteral("synced"));
    const OutboxItem empty = item(QStringLiteral("ord_empty"));
    EXPECT_EQ(empty.status, QStringLiteral("failed"));
    EXPECT_EQ(empty.errorMessage, QStringLiteral("The order has no items."));
    // The second good order comes after the bad one, so a refusal in the middle must not stop the
    // rest from being sent.
    EXPECT_TRUE(await(_localOrders->getOrderByClientUuid(QStringLiteral("ord_good_2")))->serverOrderId.has_value());
}

TEST_F(OutboxSenderTest, ARefusedBatchOfOneFailsUntilItsFifthAttempt)
{
    storeOfflineOrder(QStringLiteral("ord_1"));
    storeOfflineOrder(QStringLiteral("ord_2"));
    setFailures(QStringLiteral("ord_2"), 4, _clock.now());
    // A standing reply, unlike a queued one, answers each request to this path, so both batches
    // below meet the same refusal.
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/orders/sync"),
                      replies::failure(422, "ORDER_REJECTED", "Item 403 is not available."));

    sendBatch({"ord_1"});
    sendBatch({"ord_2"});

    // One request per batch: a refused batch that holds a single order is not split and sent
    // again, as that would only repeat the same request.
    EXPECT_EQ(batches().size(), 2);
    EXPECT_EQ(item(QStringLiteral("ord_1")).status, QStringLiteral("failed"));
    EXPECT_EQ(item(QStringLiteral("ord_1")).retryCount, 1);
    EXPECT_EQ(item(QStringLiteral("ord_2")).status, QStringLiteral("dead_letter"));
    EXPECT_EQ(item(QStringLiteral("ord_2")).errorMessage, QStringLiteral("Item 403 is not available."));
}

// A way for the exchange to fail that says nothing about the orders themselves.
struct FaultCase {
    const char* name;
    ScriptedReply reply;
};

void PrintTo(const FaultCase& faultCase, std::ostream* out)
{
    *out << faultCase.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class BatchFault : public OutboxSenderTest, public ::testing::WithParamInterface<FaultCase> { };

TEST_P(BatchFault, LeavesEveryOrderFailedForARetry)
{
    storeOfflineOrder(QStringLiteral("ord_1"));
    storeOfflineOrder(QStringLiteral("ord_2"));
    // Seven failures are already past the limit that ends a refused row. The count going on to 8
    // with the status still failed shows that a fault never gives an order up, however often it
    // happens.
    setFailures(QStringLiteral("ord_2"), 7, _clock.now());
    // Standing: the network layer may send a request again once when its connection drops.
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/orders/sync"), GetParam().reply);

    sendBatch({"ord_1", "ord_2"});

    // Checks only that something was sent, because a dropped connection may make the network layer
    // send the request twice.
    EXPECT_FALSE(batches().isEmpty());
    EXPECT_EQ(item(QStringLiteral("ord_1")).status, QStringLiteral("failed"));
    EXPECT_EQ(item(QStringLiteral("ord_1")).retryCount, 1);
    EXPECT_EQ(item(QStringLiteral("ord_2")).status, QStringLiteral("failed"));
    EXPECT_EQ(item(QStringLiteral("ord_2")).retryCount, 8);
    // The wording depends on the fault, so the test asks only that there is some.
    EXPECT_FALSE(item(QStringLiteral("ord_1")).errorMessage.value_or(QString()).isEmpty());
    EXPECT_FALSE(await(_localOrders->getOrderByClientUuid(QStringLiteral("ord_1")))->serverOrderId.has_value());
}

// The time-out row stands for a time-out only while the client waits less than its 1500 ms. The
// unreadable answer holds text where the list of results belongs. The names become part of the
// test names, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, BatchFault,
    ::testing::Values(FaultCase{"server_error", replies::failure(500, "SERVER_ERROR", "Database unavailable.")},
                      FaultCase{"time_out", ScriptedReply{.delayMs = 1500}},
                      FaultCase{"dropped_connection", ScriptedReply{.dropConnection = true}},
                      FaultCase{"unreadable_answer", ScriptedReply{.body = Json{{"results", "all good"}}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Creates answered without a usable id ------------------------------------------

struct UnnumberedCase {
    const char* name;
    // Decides both which local record is set up and whether the row is sent in a batch or alone.
    const char* actionType;
    const char* path;
    Json reply;
};

void PrintTo(const UnnumberedCase& unnumbered, std::ostream* out)
{
    *out << unnumbered.name;
}

class UnnumberedCreate : public OutboxSenderTest, public ::testing::WithParamInterface<UnnumberedCase> {
protected:
    // The row, and the local record that waits for the server id.
    void queueCreate(const QString& actionType)
    {
        // The local record and the outbox row share createKey, which is how an answer to the row
        // finds the record to number.
        if (actionType == QLatin1String("order_create")) {
            storeOfflineOrder(createKey);
        } else if (actionType == QLatin1String("shift_open")) {
            openLocalShift(createKey);
            queue(actionType, createKey, Json{{"user_id", 7}, {"user_name", "Bilal Ahmed"}, {"opening_float", 5000.0}});
        } else {
            CustomerModel customer;
            // A negative id marks a customer made on the till that the server has not numbered;
            // hasServerId() relies on this and takes only an id above zero as the server's.
            customer.id = -1741500000000;
            customer.name = QStringLiteral("Zainab Farooq");
            customer.clientUuid = createKey;
            await(_localCustomers.saveLocalCustomer(customer, false, createKey));
            queue(actionType, createKey, Json{{"name", "Zainab Farooq"}, {"telephone", "03215550000"}});
        }
    }

    // Finds the record by trying orders, then shifts, then customers. This works because each case
    // stores just one kind under createKey; with none stored, the last lookup would have nothing
    // to dereference.
    bool hasServerId()
    {
        if (const auto order = await(_localOrders->getOrderByClientUuid(createKey))) {
            return order->serverOrderId.has_value();
        }
        if (const auto shift = await(_localShifts->getShiftByUuid(createKey))) {
            return shift->serverShiftId.has_value();
        }
        return await(_localCustomers.getCustomerByUuid(createKey))->id > 0;
    }

    // Must equal the client_uuid written in batchEntry(). Otherwise the entries would match no
    // order, and the batch cases would pass without testing their ids.
    const QString createKey = QStringLiteral("create_1");
};

// The back end's answer gave nothing to number the new record by: it is not
// recorded as sent and goes again (the back end answers a repeat with its id).
TEST_P(UnnumberedCreate, StaysToBeSentAgainAndTakesNoId)
{
    const UnnumberedCase& unnumbered = GetParam();
    const QString actionType = QString::fromLatin1(unnumbered.actionType);
    queueCreate(actionType);
    _backend.queueReply(QStringLiteral("POST"), QString::fromLatin1(unnumbered.path),
                        ScriptedReply{.body = unnumbered.reply});

    // Order creations are sent through the batch route even when there is only one; shifts and
    // customers have endpoints of their own.
    if (actionType == QLatin1String("order_create")) {
        sendBatch({createKey});
    } else {
        send(createKey);
    }

    const OutboxItem row = item(createKey);
    EXPECT_EQ(row.status, QStringLiteral("failed"));
    // Counted as one failed attempt, so the row is retried like any other failure and is not lost.
    EXPECT_EQ(row.retryCount, 1);
    EXPECT_FALSE(hasServerId());
}

// Builds a batch answer that calls the order synced whatever its id looks like, so the cases show
// that the status alone is not enough to settle a row.
Json batchEntry(Json id)
{
    Json entry{{"client_uuid", "create_1"}, {"status", "synced"}};
    // A null id leaves the field out altogether, which gives the case of an entry without an id.
    if (!id.is_null()) {
        entry["server_order_id"] = std::move(id);
    }
    return Json{{"data", {{"results", Json::array({entry})}}}};
}

// An id counts only as a positive number in the expected place: missing, negative and textual ids
// are all turned away, even the text 9001 that could be read as a number. The customer list puts a
// valid 503 inside a top-level array, where the single customer object should be, and that is not
// used either.
INSTANTIATE_TEST_SUITE_P(
    Shapes, UnnumberedCreate,
    ::testing::Values(
        UnnumberedCase{"order_without_id", "order_create", "/orders/sync", batchEntry(Json())},
        UnnumberedCase{"order_with_negative_id", "order_create", "/orders/sync", batchEntry(-9001)},
        UnnumberedCase{"order_with_id_as_text", "order_create", "/orders/sync", batchEntry("9001")},
        UnnumberedCase{"order_batch_without_results", "order_create", "/orders/sync", Json{{"data", Json::object()}}},
        UnnumberedCase{"customer_without_id", "customer_create", "/customers",
                       Json{{"data", {{"customer", {{"name", "Zainab Farooq"}}}}}}},
        UnnumberedCase{"customer_with_negative_id", "customer_create", "/customers",
                       Json{{"data", {{"customer", {{"id", -503}}}}}}},
        UnnumberedCase{"customer_list", "customer_create", "/customers", Json::array({Json{{"id", 503}}})},
        UnnumberedCase{"shift_with_id_as_text", "shift_open", "/shifts", Json{{"data", {{"shift", {{"id", "41"}}}}}}},
        UnnumberedCase{"shift_without_id", "shift_open", "/shifts", Json{{"success", true}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A 409 to a request sent without an idempotency key (an edit) repeats
// nothing: it is the back end turning the edit down.
TEST_F(OutboxSenderTest, AConflictOnARequestWithoutAKeyIsARefusal)
{
    queue(QStringLiteral("customer_update"), QStringLiteral("edit_1"),
          Json{{"credit_limit", 8000.0}, {"customer_id", 501}, {"client_uuid", "edit_1"}});
    // With four failures behind it the outcome tells three readings apart: a conflict taken for a
    // repeat would leave the row synced, one taken for a fault would leave it failed, and only a
    // refusal on the fifth attempt gives dead_letter.
    setFailures(QStringLiteral("edit_1"), 4, _clock.now());
    _backend.queueReply(QStringLiteral("PUT"), QStringLiteral("/customers/501"),
                        replies::failure(409, "EDIT_CONFLICT", "The customer was changed meanwhile."));

    send(QStringLiteral("edit_1"));

    EXPECT_EQ(item(QStringLiteral("edit_1")).status, QStringLiteral("dead_letter"));
}

struct RepeatedOpeningCase {
    const char* name;
    ScriptedReply currentShift; // the back end's answer to the lookup
    // The outbox status the opening must end with.
    const char* status;
    // Whether the local shift has taken over the server's id by then.
    bool isNumbered;
};

void PrintTo(const RepeatedOpeningCase& repeated, std::ostream* out)
{
    *out << repeated.name;
}

class RepeatedOpening : public OutboxSenderTest, public ::testing::WithParamInterface<RepeatedOpeningCase> { };

// A 409 to an opening on its fifth attempt: done when the back end's open
// shift carries the opening's key; turned down (the back end still holds an
// earlier shift open) when it carries another; asked again later when the
// lookup goes unanswered.
TEST_P(RepeatedOpening, IsDoneOnlyWhenTheBackEndsShiftCarriesItsKey)
{
    const RepeatedOpeningCase& repeated = GetParam();
    openLocalShift(QStringLiteral("shift_b"));
    queue(QStringLiteral("shift_open"), QStringLiteral("shift_b"),
          Json{{"user_id", 7}, {"user_name", "Bilal Ahmed"}, {"opening_float", 5000.0}});
    setFailures(QStringLiteral("shift_b"), 4, _clock.now().addSecs(-3600));
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts"),
                        replies::failure(409, "SHIFT_ALREADY_OPEN", "A shift is already open on this terminal."));
    // Answers the lookup that follows the 409; it has to be queued before send(), which makes both
    // requests in one go.
    _backend.queueReply(QStringLiteral("GET"), QStringLiteral("/shifts/current"), repeated.currentShift);

    send(QStringLiteral("shift_b"));

    EXPECT_EQ(item(QStringLiteral("shift_b")).status, QString::fromLatin1(repeated.status));
    EXPECT_EQ(await(_localShifts->getShiftByUuid(QStringLiteral("shift_b")))->serverShiftId.has_value(),
              repeated.isNumbered);
}

// The id is 41 whichever key is given, so the two cases that use this differ in nothing but the
// key. A shift that took its number without comparing keys would fail the second one.
ScriptedReply openShift(const char* shiftUuid)
{
    return replies::success(
        Json{{"has_active_shift", true}, {"shift", {{"id", 41}, {"status", "open"}, {"shift_uuid", shiftUuid}}}});
}

// In the last case the row stays failed despite its four earlier failures: the unanswered lookup
// leaves open whether the shift was opened, and giving up then could abandon one that was.
INSTANTIATE_TEST_SUITE_P(
    Lookups, RepeatedOpening,
    ::testing::Values(RepeatedOpeningCase{"its_own_shift_open", openShift("shift_b"), "synced", true},
                      RepeatedOpeningCase{"an_earlier_shift_open", openShift("shift_a"), "dead_letter", false},
                      RepeatedOpeningCase{"no_answer", replies::failure(503, "SERVICE_UNAVAILABLE", "Restarting."),
                                          "failed", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A 409 to a batch lists the orders the back end already holds: those are
// done, even on their fifth attempt and without an id (the next pull of
// orders brings it), and only the others go again.
TEST_F(OutboxSenderTest, ABatchAnsweredAsARepeatSendsAgainOnlyTheOrdersNotHeld)
{
    storeOfflineOrder(QStringLiteral("ord_held"));
    storeOfflineOrder(QStringLiteral("ord_new"));
    // One more refusal would give this row up, so a synced status can only come from its being
    // listed as held.
    setFailures(QStringLiteral("ord_held"), 4, _clock.now());
    ScriptedReply repeated = replies::failure(409, "DUPLICATE_REQUEST", "This batch has already been processed.");
    // The held orders are listed under details in the error body, not under data as in a
    // successful answer, so they are added to the scripted failure by hand.
    repeated.body["details"] =
        Json{{"results", Json::array({Json{{"client_uuid", "ord_held"}, {"status", "duplicate"}}})}};
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/orders/sync"), repeated);

    sendBatch({"ord_held", "ord_new"});

    const auto sent = batches();
    // The repeated batch, then one more request with only the order that the first answer did not
    // list.
    ASSERT_EQ(sent.size(), 2);
    const Json resent = sent[1].json().at("orders");
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0].at("client_uuid"), "ord_new");
    EXPECT_EQ(item(QStringLiteral("ord_held")).status, QStringLiteral("synced"));
    EXPECT_FALSE(await(_localOrders->getOrderByClientUuid(QStringLiteral("ord_held")))->serverOrderId.has_value());
    EXPECT_EQ(item(QStringLiteral("ord_new")).status, QStringLiteral("synced"));
    // The scripted 409 is used up by then, so the fake back end answers the second request itself
    // and numbers the order.
    EXPECT_GT(await(_localOrders->getOrderByClientUuid(QStringLiteral("ord_new")))->serverOrderId.value_or(0), 0);
}

TEST_F(OutboxSenderTest, OrdersTheBackEndAlreadyNumberedAreSyncedWithoutARequest)
{
    // The two rows show the number in different places: the first only in its srv_ key, with no
    // order_id in the payload, the second only in the payload's order_id under an ordinary key.
    // Either is enough to settle the row.
    queue(QStringLiteral("order_create"), QStringLiteral("srv_1001"), Json{{"cart", Json::array()}});
    queue(QStringLiteral("order_create"), QStringLiteral("ord_known"),
          Json{{"order_id", 1002}, {"cart", Json::array()}});

    sendBatch({"srv_1001", "ord_known"});

    EXPECT_TRUE(_backend.requests().isEmpty());
    EXPECT_EQ(item(QStringLiteral("srv_1001")).status, QStringLiteral("synced"));
    EXPECT_EQ(item(QStringLiteral("ord_known")).status, QStringLiteral("synced"));
}

TEST_F(OutboxSenderTest, ARowWhosePinCannotBeOpenedIsGivenUpUnsentAndSparesTheOthers)
{
    storeOfflineOrder(QStringLiteral("ord_good"));
    // Here the PIN sits inside the customer object, while the void below has it at the top level;
    // both places must be opened before sending.
    queue(QStringLiteral("order_create"), QStringLiteral("ord_broken"),
          Json{{"cart", cart(101, 100, 1)}, {"customer", Json{{"manager_pin", unopenablePin.toStdString()}}}});
    const qint64 orderId = createServerOrder(QStringLiteral("ord_server"));
    queue(QStringLiteral("order_void"), QStringLiteral("void_ord_server"), voidPayload(orderId, unopenablePin));
    // Creating the server order above already made requests, which would otherwise show up in the
    // exact list compared below.
    _backend.clearRequests();

    sendBatch({"ord_good", "ord_broken"});
    send(QStringLiteral("void_ord_server"));

    // A single request in all: the batch went out without the broken order, and the void was never
    // sent.
    ASSERT_EQ(actionRequests(), QStringList{"POST /orders/sync"});
    EXPECT_EQ(batches().first().json().at("orders").size(), 1u);
    for (const char* key : {"ord_broken", "void_ord_server"}) {
        const OutboxItem givenUp = item(QString::fromLatin1(key));
        // Given up at the first attempt, with no earlier failures set: a PIN that cannot be opened
        // now will not open on a retry.
        EXPECT_EQ(givenUp.status, QStringLiteral("dead_letter")) << key;
        EXPECT_EQ(givenUp.errorMessage, QStringLiteral("Stored PIN cannot be unsealed.")) << key;
    }
    EXPECT_EQ(item(QStringLiteral("ord_good")).status, QStringLiteral("synced"));
}

// Single actions ---------------------------------------------------------------

TEST_F(OutboxSenderTest, ASingleRowIsPostedUnderItsClientKeyWithItsPinOpened)
{
    const qint64 orderId = createServerOrder(QStringLiteral("ord_1741497600000_5"));
    queue(QStringLiteral("order_void"), QStringLiteral("void_ord_1741497600000_5"),
          voidPayload(orderId, test::managerPin));
    _backend.clearRequests();

    send(QStringLiteral("void_ord_1741497600000_5"));

    const auto sent = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/void"));
    ASSERT_EQ(sent.size(), 1);
    // The order's server id goes into the path, and the row's own client key into the idempotency
    // header, so a repeat of this row can be recognised.
    EXPECT_EQ(sent.first().path, QStringLiteral("/api/pos/v1/orders/%1/void").arg(orderId));
    EXPECT_EQ(sent.first().headers.value(QStringLiteral("x-idempotency-key")),
              QStringLiteral("void_ord_1741497600000_5"));
    // The PIN travels opened, but only in the request: the check on the stored row below finds it
    // still sealed after sending.
    EXPECT_EQ(sent.first().json().at("pin"), test::managerPin.toStdString());
    const OutboxItem row = item(QStringLiteral("void_ord_1741497600000_5"));
    EXPECT_EQ(row.status, QStringLiteral("synced"));
    EXPECT_TRUE(
        QString::fromStdString(row.payload.at("pin").get<std::string>()).startsWith(QStringLiteral("sealed:v1:")));
}

TEST_F(OutboxSenderTest, ACashDropWaitsForItsShiftsServerIdThenGoesThere)
{
    // This shift exists only on the till, so the drop has no server shift to go to yet and carries
    // shift_id 0.
    openLocalShift(QStringLiteral("shift_1741510800000"));
    queue(QStringLiteral("cash_drop"), QStringLiteral("cash_drop_1741510900000"),
          Json{{"shift_id", 0},
               {"local_shift_id", 1},
               {"shift_uuid", "shift_1741510800000"},
               {"type", "paid_in"},
               {"amount", 500.0},
               {"reason_code", "other_in"},
               {"reason_notes", "Float top-up"}});
    setFailures(QStringLiteral("cash_drop_1741510900000"), 2, _clock.now().addSecs(-100));

    send(QStringLiteral("cash_drop_1741510900000"));

    EXPECT_TRUE(_backend.requests().isEmpty());
    OutboxItem deferred = item(QStringLiteral("cash_drop_1741510900000"));
    EXPECT_EQ(deferred.status, QStringLiteral("pending"));
    // Waiting is not an attempt: the count stays at 2, and the row goes back to pending with no
    // error message, so a long wait cannot use up its attempts.
    EXPECT_EQ(deferred.retryCount, 2);
    EXPECT_FALSE(deferred.errorMessage.has_value());

    // Opens a shift on the back end directly and then ties its id to the local shift, which is the
    // one thing the drop was waiting for.
    const Json opened = await(_api->post(QStringLiteral("/shifts"), Json{{"opening_float", 5000.0}}));
    const qint64 serverShiftId = opened.at("data").at("shift").at("id").get<qint64>();
    await(_localShifts->reconcileServerShiftId(QStringLiteral("shift_1741510800000"), serverShiftId));
    _backend.clearRequests();
    send(QStringLiteral("cash_drop_1741510900000"));

    const auto sent = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().path, QStringLiteral("/api/pos/v1/shifts/%1/cash-drops").arg(serverShiftId));
    // The id is replaced in the body as well as in the path, where the queued payload still said
    // 0.
    EXPECT_EQ(sent.first().json().at("shift_id"), serverShiftId);
    EXPECT_EQ(item(QStringLiteral("cash_drop_1741510900000")).status, QStringLiteral("synced"));
}

// A round or a void queued while the order's creation was on its way names
// the order by its client key; they go once the order has its server id.
TEST_F(OutboxSenderTest, ActionsQueuedBeforeTheirOrderWasNumberedGoToItsServerId)
{
    const qint64 orderId = createServerOrder(QStringLiteral("ord_1741497600000_5"), QStringLiteral("paylater"));
    // The two rows lack the id in different ways: the round has order_id 0, the void has no
    // order_id at all. Both have to be resolved through order_client_uuid.
    queue(QStringLiteral("order_fire"), QStringLiteral("fire_ord_1741497600000_5_2"),
          Json{{"order_id", 0}, {"order_client_uuid", "ord_1741497600000_5"}, {"cart", cart(402, 120, 2)}});
    queue(QStringLiteral("order_void"), QStringLiteral("void_ord_1741497600000_5"),
          Json{{"order_client_uuid", "ord_1741497600000_5"},
               {"client_uuid", "ord_1741497600000_5"},
               {"reason_note", "Customer Walkout"},
               {"reason_code", "walkout"},
               {"global_restock", true},
               {"pin", test::managerPin.toStdString()}});
    _backend.clearRequests();

    send(QStringLiteral("fire_ord_1741497600000_5_2"));
    send(QStringLiteral("void_ord_1741497600000_5"));

    EXPECT_EQ(actionRequests(),
              (QStringList{QStringLiteral("POST /orders/%1/fire").arg(orderId),
                           QStringLiteral("POST /orders/%1/void").arg(orderId)}));
    const auto fired = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/fire"));
    EXPECT_EQ(fired.first().json().at("order_id"), orderId);
    EXPECT_EQ(item(QStringLiteral("fire_ord_1741497600000_5_2")).status, QStringLiteral("synced"));
    EXPECT_EQ(item(QStringLiteral("void_ord_1741497600000_5")).status, QStringLiteral("synced"));
}

TEST_F(OutboxSenderTest, AVoidOfAnOrderWithdrawnBeforeItWasSentNeedsNoRequest)
{
    // Two orders the server never numbered. ord_wasted has a creation row that was canceled, so it
    // will never reach the back end and there is nothing to void there. ord_waiting has no
    // creation row here to show that it was withdrawn, so its void must keep waiting.
    queue(QStringLiteral("order_create"), QStringLiteral("ord_wasted"), Json{{"cart", cart(101, 100, 1)}});
    await(_outbox.markStatus(QStringLiteral("ord_wasted"), QStringLiteral("canceled")));
    queue(QStringLiteral("order_void"), QStringLiteral("void_ord_wasted"),
          Json{{"order_client_uuid", "ord_wasted"},
               {"client_uuid", "ord_wasted"},
               {"pin", test::managerPin.toStdString()}});
    queue(QStringLiteral("order_void"), QStringLiteral("void_ord_waiting"),
          Json{{"order_client_uuid", "ord_waiting"},
               {"client_uuid", "ord_waiting"},
               {"pin", test::managerPin.toStdString()}});

    send(QStringLiteral("void_ord_wasted"));
    send(QStringLiteral("void_ord_waiting"));

    EXPECT_TRUE(_backend.requests().isEmpty());
    // Done without a request in one case, still pending in the other: a missing server id alone
    // does not settle a void.
    EXPECT_EQ(item(QStringLiteral("void_ord_wasted")).status, QStringLiteral("synced"));
    EXPECT_EQ(item(QStringLiteral("void_ord_waiting")).status, QStringLiteral("pending"));
}

TEST_F(OutboxSenderTest, ARefundGoesToTheLocalOrdersServerIdWithItsServerLines)
{
    const qint64 orderId = createServerOrder(QStringLiteral("ord_paid"));
    const QList<OrderItemDetail> lines = await(_localOrders->getOrderByClientUuid(QStringLiteral("ord_paid")))->items();
    // The checks below index both lines, so the test stops here if there are fewer.
    ASSERT_EQ(lines.size(), 2);
    // The order_id 77 is wrong on purpose; the local order found by client_uuid must win over it.
    // The first item names its line by line_index 1 and has a useless order_menu_id of 0, the
    // second has no index and can be found only by menu id 101.
    queue(QStringLiteral("order_refund"), QStringLiteral("refund_ord_paid_1"),
          Json{{"order_id", 77},
               {"client_uuid", "ord_paid"},
               {"refund_amount", 58.0},
               {"items",
                Json::array({Json{{"line_index", 1}, {"menu_id", 301}, {"order_menu_id", 0}, {"quantity", 1}},
                             Json{{"menu_id", 101}, {"quantity", 1}}})},
               {"reason_code", "customer_complaint"},
               {"pin", test::managerPin.toStdString()}});
    _backend.clearRequests();

    send(QStringLiteral("refund_ord_paid_1"));

    const auto sent = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/refund"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().path, QStringLiteral("/api/pos/v1/orders/%1/refund").arg(orderId));
    const Json body = sent.first().json();
    EXPECT_EQ(body.at("order_id"), orderId);
    EXPECT_EQ(body.at("items").at(0).at("order_menu_id"), lines[1].orderMenuId);
    EXPECT_EQ(body.at("items").at(1).at("order_menu_id"), lines[0].orderMenuId);
    EXPECT_EQ(item(QStringLiteral("refund_ord_paid_1")).status, QStringLiteral("synced"));
}

TEST_F(OutboxSenderTest, AHandoverSendsTheIncomingPinTrimmedAndNumbersTheIncomingShift)
{
    const qint64 departingShiftId = openServerShift(QStringLiteral("shift_a"));
    openLocalShift(QStringLiteral("shift_b"));
    // The incoming cashier's PIN is queued under manager_pin and with spaces around it; the
    // request must carry it as incoming_staff_pin, trimmed to 5678.
    queue(QStringLiteral("shift_handover"), QStringLiteral("handover_1"),
          Json{{"shift_id", departingShiftId},
               {"departing_shift_id", departingShiftId},
               {"shift_uuid", "shift_a"},
               {"new_shift_uuid", "shift_b"},
               {"incoming_staff_id", 8},
               {"manager_pin", " 5678 "}});
    // Belongs to the incoming shift, which has no server id until the handover is answered.
    queue(QStringLiteral("cash_drop"), QStringLiteral("cash_drop_b"),
          Json{{"shift_id", 0}, {"shift_uuid", "shift_b"}, {"type", "paid_out"}, {"amount", 100.0}});
    _backend.clearRequests();

    send(QStringLiteral("handover_1"));

    const auto sent = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/shifts/*/handover"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().path, QStringLiteral("/api/pos/v1/shifts/%1/handover").arg(departingShiftId));
    // The whole body is compared, so the shift ids and keys used for queueing must not leak into
    // it.
    EXPECT_EQ(sent.first().json(), (Json{{"incoming_staff_id", 8}, {"incoming_staff_pin", "5678"}}));
    const std::optional<ShiftSummary> incoming = await(_localShifts->getShiftByUuid(QStringLiteral("shift_b")));
    ASSERT_TRUE(incoming && incoming->serverShiftId);
    // Only a new shift can have a higher id than the departing one, so the incoming shift did not
    // simply take over the number in the request's path.
    EXPECT_GT(*incoming->serverShiftId, departingShiftId);
    // The waiting drop was given the new id too, so it can go to the right shift without another
    // lookup.
    EXPECT_EQ(item(QStringLiteral("cash_drop_b")).payload.at("shift_id"), *incoming->serverShiftId);
    EXPECT_EQ(item(QStringLiteral("handover_1")).status, QStringLiteral("synced"));
}

struct ShiftEndCase {
    const char* name;
    const char* actionType;
    const char* path;
    // Handover here has its PIN under incoming_staff_pin, so together with the test above both
    // names are covered.
    Json payload; // beside the departing shift's ids and the time it ended
};

void PrintTo(const ShiftEndCase& shiftEnd, std::ostream* out)
{
    *out << shiftEnd.name;
}

class QueuedShiftEnd : public OutboxSenderTest, public ::testing::WithParamInterface<ShiftEndCase> { };

// A shift ended while the back end was away reaches it late: the body says
// when it ended, so the back end does not date the close on arrival.
TEST_P(QueuedShiftEnd, SaysWhenTheShiftEnded)
{
    const qint64 departingShiftId = openServerShift(QStringLiteral("shift_a"));
    openLocalShift(QStringLiteral("shift_b"));
    // A copy, because the parameter is const and shared; update() then adds the fields that both
    // kinds of ending have in common.
    Json payload = GetParam().payload;
    payload.update(Json{{"shift_id", departingShiftId},
                        {"shift_uuid", "shift_a"},
                        {"new_shift_uuid", "shift_b"},
                        {"timestamp", "2025-03-09T23:50:00.000"}});
    queue(QString::fromLatin1(GetParam().actionType), QStringLiteral("end_1"), payload);
    _backend.clearRequests();

    send(QStringLiteral("end_1"));

    const auto sent = _backend.requestsTo(QStringLiteral("POST"), QString::fromLatin1(GetParam().path));
    ASSERT_EQ(sent.size(), 1);
    // value() with a null default makes a missing timestamp fail the comparison, with the body
    // printed, where at() would throw.
    EXPECT_EQ(sent.first().json().value("timestamp", Json()), "2025-03-09T23:50:00.000")
        << sent.first().body.toStdString();
    EXPECT_EQ(item(QStringLiteral("end_1")).status, QStringLiteral("synced"));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, QueuedShiftEnd,
    ::testing::Values(ShiftEndCase{"WasteClose", "shift_close_waste", "/shifts/*/close-waste",
                                   Json{{"reason_note", "End of Day Waste"}, {"manager_pin", "482913"}}},
                      ShiftEndCase{"Handover", "shift_handover", "/shifts/*/handover",
                                   Json{{"incoming_staff_id", 8}, {"incoming_staff_pin", "5678"}}}),
    [](const ::testing::TestParamInfo<ShiftEndCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(OutboxSenderTest, ACustomerEditGoesToTheServerIdWithoutItsQueueKeys)
{
    // The local record already has the server's id 501, while the edit queued below still holds
    // the negative id from before. The customer's client key connects the two.
    CustomerModel customer;
    customer.id = 501;
    customer.name = QStringLiteral("Imran Qureshi");
    customer.telephone = QStringLiteral("03001234567");
    customer.clientUuid = QStringLiteral("cust_offline_1");
    await(_localCustomers.saveLocalCustomer(customer, true, customer.clientUuid));
    queue(QStringLiteral("customer_update"), QStringLiteral("edit_1"),
          Json{{"email", "imran@example.test"},
               {"customer_id", -1741500000000},
               {"customer_client_uuid", "cust_offline_1"},
               {"client_uuid", "edit_1"},
               {"is_offline", true}});

    send(QStringLiteral("edit_1"));

    const auto sent = _backend.requestsTo(QStringLiteral("PUT"), QStringLiteral("/customers/*"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().path, QStringLiteral("/api/pos/v1/customers/501"));
    // Only the edited field remains: the ids, the client keys and the offline flag serve the queue
    // and are taken out before sending.
    EXPECT_EQ(sent.first().json(), (Json{{"email", "imran@example.test"}}));
    EXPECT_FALSE(sent.first().headers.contains(QStringLiteral("x-idempotency-key")));
    EXPECT_EQ(item(QStringLiteral("edit_1")).status, QStringLiteral("synced"));
}

TEST_F(OutboxSenderTest, ARefusedActionFailsUntilItsFifthAttemptThenIsGivenUp)
{
    const qint64 orderId = createServerOrder(QStringLiteral("ord_1"));
    // The wrong PIN makes the fake back end itself refuse the void, so the message checked below
    // is its own and not a scripted one.
    queue(QStringLiteral("order_void"), QStringLiteral("void_fourth"), voidPayload(orderId, QStringLiteral("000000")));
    queue(QStringLiteral("order_void"), QStringLiteral("void_fifth"), voidPayload(orderId, QStringLiteral("000000")));
    setFailures(QStringLiteral("void_fourth"), 3, _clock.now());
    setFailures(QStringLiteral("void_fifth"), 4, _clock.now());

    send(QStringLiteral("void_fourth"));
    send(QStringLiteral("void_fifth"));

    const OutboxItem fourth = item(QStringLiteral("void_fourth"));
    EXPECT_EQ(fourth.status, QStringLiteral("failed"));
    // From 3 to 4 the row may still be retried; the row that began at 4 is given up and keeps its
    // 4.
    EXPECT_EQ(fourth.retryCount, 4);
    EXPECT_EQ(fourth.errorMessage, QStringLiteral("A manager PIN is required to void an order."));
    const OutboxItem fifth = item(QStringLiteral("void_fifth"));
    EXPECT_EQ(fifth.status, QStringLiteral("dead_letter"));
    EXPECT_EQ(fifth.retryCount, 4);
}

TEST_F(OutboxSenderTest, ACreditSettlementWaitsForItsCustomersServerId)
{
    // No customer is stored under cust_offline_2, and -5 is not an id the back end could know, so
    // there is nowhere to send the payment.
    queue(QStringLiteral("khata_settle"), QStringLiteral("settle_1"),
          Json{{"amount", 100.0},
               {"payment_method", "cash"},
               {"customer_id", -5},
               {"customer_client_uuid", "cust_offline_2"}});

    send(QStringLiteral("settle_1"));

    EXPECT_TRUE(_backend.requests().isEmpty());
    // Held back like the cash drop, not failed: the settlement stays in the queue until its
    // customer has a number.
    EXPECT_EQ(item(QStringLiteral("settle_1")).status, QStringLiteral("pending"));
}

} // namespace
