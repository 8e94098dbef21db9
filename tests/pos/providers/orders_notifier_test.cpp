/*
 * Tests the orders hub in two ways. Filtering and sorting are called directly on five fixed
 * orders, without a hub. The other tests let a real hub load from the session fixture's scripted
 * back end and watch its state and the requests it causes: when a reload is skipped, when an
 * order's detail comes from the cache, what a late answer may change and how voids and refunds
 * end. Reading the hub's provider starts the first load, so sales and scripted replies that load
 * should see have to come before it.
 */
#include "pos/providers/orders_notifier.h"

#include "core/models/cart_item.h"
#include "core/models/checkout_result.h"
#include "core/models/create_order_payload.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/session_fixture.h"
#include "pos/repositories/order_repository.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

// Orders differ in time only by the minute after twelve, which therefore has to lie between 0 and
// 59 and decides the sorting by age. The server number is left unset, so an order is known by its
// client key.
OrderSummary summary(const char* key, const char* type, const char* paymentStatus, double total, int minute,
                     const char* customer = "Walk-In", const char* telephone = "")
{
    OrderSummary order;
    order.clientUuid = QString::fromLatin1(key);
    order.orderType = QString::fromLatin1(type);
    order.paymentStatus = QString::fromLatin1(paymentStatus);
    order.total = total;
    order.createdAt = QDateTime(QDate(2025, 3, 9), QTime(12, minute));
    order.customerName = QString::fromLatin1(customer);
    order.telephone = QString::fromLatin1(telephone);
    return order;
}

// One shift's orders, in no particular order.
QList<OrderSummary> shiftOrders()
{
    // The odd spellings are there for the cases below: blanks in a telephone number, "DineIn"
    // beside "dinein", "pickup" beside "collection", and two customers named Ayesha. All five
    // totals differ, so sorting by amount has one possible result.
    QList<OrderSummary> orders{
        summary("A", "dinein", "unpaid", 1500, 5, "Ayesha Khan", "0321 4567 890"),
        summary("B", "pickup", "paid", 800, 10, "Bilal Ahmed"),
        summary("C", "collection", "paid", 2300, 15),
        summary("D", "delivery", "voided", 950, 20, "Ayesha Siddiqui"),
        summary("E", "DineIn", "paid", 400, 25),
    };
    // Only this order has a server number, so a search for it can find nothing else. Its key
    // remains "B", as the client key goes before the number.
    orders[1].orderId = 1042;
    return orders;
}

struct ViewCase {
    const char* name;
    const char* status;
    // Absent means that no type is chosen. The text "all" is a second way to say so and has to
    // give the same list.
    std::optional<const char*> type;
    const char* search;
    const char* sortBy;
    QStringList expectedKeys;
};

void PrintTo(const ViewCase& view, std::ostream* out)
{
    *out << view.name;
}

class HubView : public ::testing::TestWithParam<ViewCase> { };

TEST_P(HubView, FiltersThenSorts)
{
    const ViewCase& view = GetParam();
    const std::optional<QString> type =
        view.type ? std::optional<QString>(QString::fromLatin1(*view.type)) : std::nullopt;

    // Called without a hub or a back end: the result depends on the arguments alone.
    const QList<OrderSummary> shown =
        OrdersNotifier::applyFilters(shiftOrders(), QString::fromLatin1(view.status), type,
                                     QString::fromLatin1(view.search), QString::fromLatin1(view.sortBy));

    QStringList keys;
    for (const OrderSummary& order : shown) {
        keys.append(order.uniqueKey());
    }
    // Compares keys in order, so one list checks both what was kept and how it was sorted.
    EXPECT_EQ(keys, view.expectedKeys);
}

// The totals are 1500, 800, 2300, 950 and 400 for A to E, so the highest first gives C, A, D, B,
// E. The takeaway rule works one way only: asking for "collection" keeps B, a pickup, and C, while
// asking for "pickup" keeps B alone. The typed "03214567" finds A because the blanks in "0321 4567
// 890" are ignored.
INSTANTIATE_TEST_SUITE_P(
    Filters, HubView,
    ::testing::Values(ViewCase{"everything newest first", "all", std::nullopt, "", "newest", {"E", "D", "C", "B", "A"}},
                      ViewCase{
                          "unknown sort is newest", "all", std::nullopt, "", "by_table", {"E", "D", "C", "B", "A"}},
                      ViewCase{"oldest", "all", std::nullopt, "", "oldest", {"A", "B", "C", "D", "E"}},
                      ViewCase{"amount high", "all", std::nullopt, "", "amount_high", {"C", "A", "D", "B", "E"}},
                      ViewCase{"amount low", "all", std::nullopt, "", "amount_low", {"E", "B", "D", "A", "C"}},
                      ViewCase{"unpaid", "unpaid", std::nullopt, "", "newest", {"A"}},
                      ViewCase{"paid", "paid", std::nullopt, "", "newest", {"E", "C", "B"}},
                      ViewCase{"voided", "voided", std::nullopt, "", "newest", {"D"}},
                      ViewCase{"type in capitals", "all", "DINEIN", "", "newest", {"E", "A"}},
                      ViewCase{"type all", "all", "all", "", "newest", {"E", "D", "C", "B", "A"}},
                      ViewCase{"collection keeps takeaway", "all", "collection", "", "newest", {"C", "B"}},
                      ViewCase{"pickup alone", "all", "pickup", "", "newest", {"B"}},
                      ViewCase{"name with blanks and capitals", "all", std::nullopt, "  AYESHA ", "oldest", {"A", "D"}},
                      ViewCase{"phone typed without blanks", "all", std::nullopt, "03214567", "newest", {"A"}},
                      ViewCase{"server order number", "all", std::nullopt, "#1042", "newest", {"B"}},
                      ViewCase{"filters combine", "paid", "collection", "bilal", "newest", {"B"}}));

// Two at 1200 make 2400, the total the offline guest check below has to show. The refund case
// repeats the menu id, quantity and price.
CartItem karahi()
{
    CartItem line;
    line.lineId = QStringLiteral("101_1741496650123456");
    line.menuId = 101;
    line.name = QStringLiteral("Chicken Karahi");
    line.price = 1200;
    line.quantity = 2;
    return line;
}

class OrdersHubTest : public test::SessionFixture {
protected:
    // A cash sale at the counter through the order repository.
    CheckoutResult sell(const QString& clientUuid)
    {
        CreateOrderPayload sale;
        sale.cart = Json::array({karahi().toJson()});
        sale.orderType = QStringLiteral("dinein");
        sale.paymentMethod = QStringLiteral("cash");
        // More than the 2400 the cart comes to, so the cash given covers it.
        sale.amountTendered = 3000;
        // The caller chooses the key and can find the order by it later, even when the sale was
        // made offline and has no server number.
        sale.clientUuid = clientUuid;
        sale.staffId = 7;
        return test::await(read(orderRepositoryProvider).submitOrder(sale));
    }

    // The hub once its first load has ended with the first order's detail shown.
    OrdersNotifier& loadedHub()
    {
        // The first read builds the hub and starts its load; anything the load should find must
        // have been sold or scripted by now.
        OrdersNotifier& hub = read(ordersProvider);
        // The load goes on to select an order and fetch its detail, so the end of the list request
        // is not enough. An empty list has nothing to select, and without that exception the wait
        // could not succeed. The check does not stop the test, as a function that returns a value
        // cannot use an assertion that does.
        EXPECT_TRUE(test::waitUntil(&hub, &NotifierBase::changed, [&hub] {
            const OrdersState& state = hub.state();
            return !state.isLoading && (state.orders.isEmpty() || state.selectedOrderDetail.has_value())
                && !state.isLoadingDetail;
        }));
        return hub;
    }

    // Two orders only the back end holds lines for: 2001 (older, listed as
    // `olderStatus`) and 2002.
    void serveServerOnlyOrders(const char* olderStatus = "unpaid")
    {
        // An entry carries no client key, so the hub has to name the order by its server number,
        // as in "srv_2001".
        const auto listed = [](qint64 id, const char* paymentStatus, const char* createdAt) {
            return Json{{"order_id", id},
                        {"total", 1500.0},
                        {"payment_status", paymentStatus},
                        {"order_type", "dinein"},
                        {"created_at", createdAt}};
        };
        _backend.setReply("GET", "/orders",
                          test::ScriptedReply{.body = {{"data",
                                                        {{"orders",
                                                          {listed(2001, olderStatus, "2025-03-09T12:00:00"),
                                                           listed(2002, "unpaid", "2025-03-09T12:30:00")}}}}}});
        // The details say "unpaid" whatever the list says about the older order. Tests that list
        // it as voided look at whether the detail is fetched, not at what it contains.
        for (const qint64 id : {2001, 2002}) {
            _backend.setReply("GET", QStringLiteral("/orders/%1").arg(id), detailReply(id, false));
        }
    }

    // A held reply is sent only when the test releases it, which keeps the selection that asked
    // for it loading until then.
    static test::ScriptedReply detailReply(qint64 id, bool isHeld)
    {
        return test::ScriptedReply{
            .body = {{"data",
                      {{"order_id", id},
                       {"total", 1500.0},
                       {"payment_status", "unpaid"},
                       {"cart", {{{"name", QStringLiteral("Dish %1").arg(id).toStdString()}, {"price", 1500.0}}}}}}},
            .isHeld = isHeld};
    }

    // Waits out the reselection a reload starts.
    static void settle(OrdersNotifier& hub)
    {
        // A reload and the selection that follows it raise different flags, so all three have to
        // be down before the next step. Otherwise a fetch still under way could be taken for one
        // the next selection made.
        EXPECT_TRUE(test::waitUntil(&hub, &NotifierBase::changed, [&hub] {
            return !hub.state().isLoading && !hub.state().isRefreshing && !hub.state().isLoadingDetail;
        }));
    }

    // Whether selecting an order fetches its detail rather than taking it from
    // the cache. A fast fetch can end before the selection returns, so every
    // state on the way is watched.
    static bool selectionFetches(OrdersNotifier& hub, const QString& key, const std::optional<QString>& clientUuid,
                                 qint64 orderId)
    {
        bool fetched = false;
        // Once the flag has been seen it stays noted, even if loading has ended again before the
        // selection returns.
        const QMetaObject::Connection watching = QObject::connect(
            &hub, &NotifierBase::changed, [&hub, &fetched] { fetched = fetched || hub.state().isLoadingDetail; });
        test::await(hub.selectOrder(key, clientUuid, orderId));
        // The lambda refers to a local variable of this function, so the connection must be cut
        // before the function returns.
        QObject::disconnect(watching);
        return fetched;
    }

    qsizetype listRequests() const { return _backend.requestsTo("GET", "/orders").size(); }
};

TEST_F(OrdersHubTest, DebouncedReloadsFollowTheClock)
{
    OrdersNotifier& hub = loadedHub();
    // The first load has made requests of its own, so the counts below are taken relative to this
    // one.
    const qsizetype initial = listRequests();

    test::await(hub.refreshOrders(true));
    // Time is the fixture's clock, moved by hand, so the test does not wait and does not depend on
    // the machine's speed. Two debounced calls 1000 ms apart add one list request between them,
    // and the call another 1000 ms later adds the second.
    _clock.advanceMs(1000);
    test::await(hub.refreshOrders(true));
    EXPECT_EQ(listRequests(), initial + 1);

    _clock.advanceMs(1000);
    test::await(hub.refreshOrders(true));
    EXPECT_EQ(listRequests(), initial + 2);

    // Undebounced, it always reloads and restarts the window.
    test::await(hub.refreshOrders());
    // The clock has not moved since the reload just made, so this call adds nothing and the total
    // stays at three.
    test::await(hub.refreshOrders(true));
    EXPECT_EQ(listRequests(), initial + 3);
}

TEST_F(OrdersHubTest, ACachedDetailIsShownAtOnceWithoutARequest)
{
    serveServerOnlyOrders();
    OrdersNotifier& hub = loadedHub();
    // The newest order was selected by the load.
    ASSERT_EQ(hub.state().selectedOrderKey, QStringLiteral("srv_2002"));
    // Moves the selection away from 2002, so choosing that order again is a real change and finds
    // its detail already cached by the first load.
    test::await(hub.selectOrder(QStringLiteral("srv_2001"), std::nullopt, 2001));
    ASSERT_EQ(hub.state().selectedOrderDetail->orderId, 2001);
    const qsizetype requests = _backend.requests().size();

    // Deliberately not awaited: the checks below run as soon as the call returns, so the detail
    // must have been shown without going through the event loop. The task is held in a variable
    // only to keep it until the end of the test.
    [[maybe_unused]] QCoro::Task<> selecting = hub.selectOrder(QStringLiteral("srv_2002"), std::nullopt, 2002);

    EXPECT_EQ(hub.state().selectedOrderKey, QStringLiteral("srv_2002"));
    EXPECT_EQ(hub.state().selectedOrderDetail->orderId, 2002);
    EXPECT_FALSE(hub.state().isLoadingDetail);
    // Counts requests of every kind, so a refresh behind the cached detail would be noticed as
    // well.
    EXPECT_EQ(_backend.requests().size(), requests);
}

// A later kitchen round changes an order the hub may hold under its client key.
TEST_F(OrdersHubTest, InvalidatingAnOrderForgetsItsDetailHeldUnderItsClientKey)
{
    const QString firstKey = QStringLiteral("pos_1741500000000_1");
    const CheckoutResult first = sell(firstKey);
    const QString secondKey = QStringLiteral("pos_1741500060000_1");
    const CheckoutResult second = sell(secondKey);
    OrdersNotifier& hub = loadedHub();
    // Selecting both in turn puts both details into the cache and leaves the second order
    // selected. The first is then only cached, and a reselection after the reload has no reason to
    // fetch it.
    test::await(hub.selectOrder(firstKey, firstKey, first.orderId));
    test::await(hub.selectOrder(secondKey, secondKey, second.orderId));

    // Only the server number is passed, while the detail is held under the client key, so the hub
    // has to find the entry by the order it belongs to.
    test::await(hub.invalidateOrder(first.orderId));
    // The reload started by the invalidation has to end first, or its own loading could be taken
    // for the fetch looked for below.
    settle(hub);
    EXPECT_TRUE(selectionFetches(hub, firstKey, firstKey, first.orderId))
        << "the order's detail is fetched again, not taken from the cache";
}

// The queue's drain or another terminal changed an order whose detail the hub holds.
TEST_F(OrdersHubTest, AReloadThatListsAnOrderChangedForgetsItsCachedDetailOnly)
{
    serveServerOnlyOrders();
    OrdersNotifier& hub = loadedHub();
    // Both details are cached before the list changes, and 2002 is the one selected when the
    // reload comes.
    test::await(hub.selectOrder(QStringLiteral("srv_2001"), std::nullopt, 2001));
    test::await(hub.selectOrder(QStringLiteral("srv_2002"), std::nullopt, 2002));

    // Lists 2001 as voided and leaves 2002 as it was, so the reload gives a reason to drop exactly
    // one of the two details.
    serveServerOnlyOrders("voided");
    test::await(hub.refreshOrders());
    settle(hub);
    EXPECT_TRUE(selectionFetches(hub, QStringLiteral("srv_2001"), std::nullopt, 2001))
        << "the voided order's detail is fetched again";
    // The check above moved the selection to 2001, so this is a real change back to 2002 and shows
    // that its detail outlived the reload.
    EXPECT_FALSE(selectionFetches(hub, QStringLiteral("srv_2002"), std::nullopt, 2002))
        << "the unchanged order's detail comes from the cache";
}

TEST_F(OrdersHubTest, ADetailAnsweredAfterAnotherSelectionIsCachedButNotShown)
{
    serveServerOnlyOrders();
    // Replaces the reply scripted just before, so it has to come after that call. The first load
    // selects the newer order 2002 and is not caught by the hold.
    _backend.setReply("GET", "/orders/2001", detailReply(2001, true));
    OrdersNotifier& hub = loadedHub();
    QCoro::Task<> selectingOlder = hub.selectOrder(QStringLiteral("srv_2001"), std::nullopt, 2001);
    // The request has to be at the back end before the selection moves on; only then is its answer
    // really a late one.
    ASSERT_TRUE(_backend.waitForRequests("GET", "/orders/2001"));

    test::await(hub.selectOrder(QStringLiteral("srv_2002"), std::nullopt, 2002));
    _backend.releaseHeldReplies();
    test::await(std::move(selectingOlder));

    EXPECT_EQ(hub.state().selectedOrderKey, QStringLiteral("srv_2002"));
    EXPECT_EQ(hub.state().selectedOrderDetail->orderId, 2002);
    // Not awaited again: the late detail can be there at once only if it was cached when it
    // arrived, although it was not shown.
    [[maybe_unused]] QCoro::Task<> reselecting = hub.selectOrder(QStringLiteral("srv_2001"), std::nullopt, 2001);
    EXPECT_EQ(hub.state().selectedOrderDetail->orderId, 2001);
}

TEST_F(OrdersHubTest, AnOlderListLoadAnsweredLastChangesNothing)
{
    sell(QStringLiteral("pos_1741500000000_1"));
    OrdersNotifier& hub = loadedHub();
    Json lateOrder{{"order_id", 2099}, {"total", 99.0}, {"created_at", "2025-03-09T13:00:00"}};
    // Queued for one request only and after the first load has ended. The next reload takes it and
    // is held, and the one after that gets the back end's usual list.
    _backend.queueReply("GET", "/orders",
                        test::ScriptedReply{.body = {{"data", {{"orders", {lateOrder}}}}}, .isHeld = true});
    const int listedBefore = static_cast<int>(listRequests());
    QCoro::Task<> olderLoad = hub.refreshOrders();
    // Waits for one list request more than before, so the older load is known to be out when the
    // newer one starts.
    ASSERT_TRUE(_backend.waitForRequests("GET", "/orders", listedBefore + 1));

    test::await(hub.refreshOrders());
    const OrdersState newer = hub.state();
    _backend.releaseHeldReplies();
    test::await(std::move(olderLoad));

    EXPECT_EQ(hub.state().allOrders, newer.allOrders);
    // The one order is the sale made at the start; order 2099 from the late answer must not
    // appear.
    EXPECT_EQ(hub.state().allOrders.size(), 1);
    settle(hub);
}

struct ChangeCase {
    const char* name;
    bool isRefund;
    // Absent leaves the back end's own handling in place, which accepts the change; otherwise this
    // reply is given instead.
    std::optional<test::ScriptedReply> refusal;
    bool expectedResult;
    const char* expectedError; // empty: none
    // The payment status in the hub's list afterwards. A refused change has to leave it at "paid".
    const char* expectedStatus;
};

void PrintTo(const ChangeCase& change, std::ostream* out)
{
    *out << change.name;
}

class OrderChanges : public OrdersHubTest, public ::testing::WithParamInterface<ChangeCase> { };

TEST_P(OrderChanges, TheRepositorysOutcomeIsShownInTheHubsWords)
{
    const CheckoutResult sold = sell(QStringLiteral("pos_1741500000000_1"));
    // A number above zero means that the back end knows the sale. Voids and refunds name the order
    // by this number, so the test makes no sense without it.
    ASSERT_GT(sold.orderId, 0);
    OrdersNotifier& hub = loadedHub();
    ASSERT_EQ(hub.state().selectedOrderDetail->orderId, sold.orderId);
    const ChangeCase& change = GetParam();
    if (change.refusal) {
        // The number is given out when the sale is made and is not known in the table of cases, so
        // the path has a wildcard in its place.
        _backend.setReply("POST", change.isRefund ? "/orders/*/refund" : "/orders/*/void", *change.refusal);
    }

    bool result = false;
    if (change.isRefund) {
        OrderRefundPayload refund;
        refund.orderId = sold.orderId;
        // Gives back the whole first line, both portions at 1200, which is everything that was
        // sold.
        refund.items = Json::array(
            {{{"line_index", 0}, {"menu_id", 101}, {"quantity", 2}, {"unit_price", 1200.0}, {"restock", true}}});
        refund.reasonCode = QStringLiteral("customer_complaint");
        refund.pin = managerPin;
        result = test::await(hub.refundOrder(refund, QString()));
    } else {
        OrderVoidPayload voiding;
        voiding.orderId = sold.orderId;
        voiding.reasonCode = QStringLiteral("wrong_order");
        voiding.pin = managerPin;
        result = test::await(hub.voidOrder(voiding, QString(), QStringLiteral("#%1").arg(sold.orderId)));
    }

    EXPECT_EQ(result, change.expectedResult);
    // No message and an empty expected text count as equal, which lets the accepted cases share
    // this check.
    EXPECT_EQ(hub.state().errorMessage.value_or(QString()), QString::fromUtf8(change.expectedError));
    // Stops the test on an empty list, before its first entry is read below.
    ASSERT_EQ(hub.state().allOrders.size(), 1);
    EXPECT_EQ(hub.state().allOrders.first().paymentStatus, QString::fromLatin1(change.expectedStatus));
    // Lets the reload that follows a change come to its end before the fixture is taken down.
    settle(hub);
}

// The expected error shows both parts of the message: the hub's own words in front, such as "Void
// failed: ", then the exception's text with the code, the HTTP status and the message of the
// reply. With INVALID_PIN and 403 that gives "ApiException [INVALID_PIN] (Status: 403): " before
// the reply's sentence.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OrderChanges,
    ::testing::Values(
        ChangeCase{"void", false, std::nullopt, true, "", "voided"},
        ChangeCase{"refund", true, std::nullopt, true, "", "refunded"},
        ChangeCase{"void refused", false,
                   test::ScriptedReply{.status = 403,
                                       .body = {{"success", false},
                                                {"code", "INVALID_PIN"},
                                                {"message", "A manager PIN is required to void an order."}}},
                   false,
                   "Void failed: ApiException [INVALID_PIN] (Status: 403): A manager PIN is required to void an order.",
                   "paid"},
        ChangeCase{
            "refund refused", true,
            test::ScriptedReply{
                .status = 422,
                .body = {{"success", false}, {"code", "REFUND_REJECTED"}, {"message", "The refund lists no items."}}},
            false, "Refund failed: ApiException [REFUND_REJECTED] (Status: 422): The refund lists no items.", "paid"}));

TEST_F(OrdersHubTest, AnOfflineGuestCheckIsBuiltFromTheLocalOrder)
{
    // Has to come before the sale, so that the order is kept on this side and gets no server
    // number.
    goOffline();
    const CheckoutResult sold = sell(QStringLiteral("pos_1741500000000_1"));
    ASSERT_EQ(sold.orderId, 0);
    OrdersNotifier& hub = loadedHub();

    // With the number 0 there is no order to ask the back end about, so the client key alone has
    // to lead to the local one.
    const std::optional<Json> check = test::await(hub.provisionalBill(QStringLiteral("pos_1741500000000_1"), 0));

    ASSERT_TRUE(check.has_value());
    // Compared as text, which also fixes the order of the keys and the way numbers are written:
    // the quantity as 2, the price as 1200.0 and the total, 2 * 1200, as 2400.0.
    EXPECT_EQ(QString::fromStdString(check->dump()),
              QStringLiteral(R"({"status":"offline_provisional","order_id":0,"invoice_no":"#OFFLINE-1-101",)"
                             R"("cart":[{"name":"Chicken Karahi","quantity":2,"price":1200.0}],"total":2400.0})"));
}

} // namespace
