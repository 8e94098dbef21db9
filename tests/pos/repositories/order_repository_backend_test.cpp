// The order repository over the real HTTP client and the fake back end on
// loopback: faults of every kind for every operation, retries under one
// idempotency key, PINs at rest, and the shift its requests name.
#include "pos/repositories/order_repository.h"

#include "core/api/api_exception.h"
#include "core/api/network_api_client.h"
#include "core/constants/outbox_actions.h"
#include "core/utils/money.h"
#include "dev_backend/replies.h"
#include "pos/repositories/order_repository_fixture.h"
#include "pos/repositories/param_case_name.h"
#include "pos/repositories/reply_dropping_proxy.h"
#include "pos/services/outbox_action_sender.h"
#include "pos/services/outbox_retry_holds.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/hang_timeout.h"
#include "support/loopback.h"
#include "support/qstring_printer.h"

#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

using namespace std::chrono_literals;

const QString orderKey = QStringLiteral("ord_1741497600000_5");
const QString managerPin = QStringLiteral("482913");

// Paired terminal 1 at location 1; its server is the fake back end.
class BackendFixture : public test::OrderStoreFixture {
protected:
    // The client waits `receiveTimeout` for an answer: past any honest wait
    // unless a test means the wait to run out.
    explicit BackendFixture(std::chrono::milliseconds receiveTimeout = test::hangTimeout)
        : _api(*_config, ApiClientTimeouts{.connect = 2000ms, .receive = receiveTimeout})
    {
        pointAt(_backend.port());
        _orders = repositoryOver(_api);
    }

    void pointAt(quint16 port)
    {
        test::await(_preferences->setString(QStringLiteral("pos_server_url"), test::loopbackApiUrl(port)));
    }

    // Sends a queued row as the outbox drain does, its write-back included.
    void drain(const OutboxItem& row)
    {
        QObject owner;
        OutboxRetryHolds holds{_clock};
        OutboxActionSender sender(owner, _outbox, _api, *_localOrders, *_shifts, _customers, *_sealer, holds);
        const QList<OutboxItem> taken = test::await(sender.take({row}));
        ASSERT_EQ(taken.size(), 1);
        test::await(sender.processSingleItem(taken.first()));
        EXPECT_EQ(outbox(row.clientUuid)->status, "synced");
    }

    test::FakeBackend _backend;
    NetworkApiClient _api;
    std::unique_ptr<OrderRepository> _orders;
};

// With a shift the back end numbered 41, and a house-credit customer.
class OrderBackendTest : public BackendFixture {
protected:
    explicit OrderBackendTest(std::chrono::milliseconds receiveTimeout = test::hangTimeout)
        : BackendFixture(receiveTimeout)
    {
        openShift(41);
        cacheCustomer(501, 1250);
    }

    static OrderVoidPayload voidOf(qint64 orderId, const QString& pin)
    {
        return {.orderId = orderId,
                .reasonNote = QStringLiteral("Customer Walkout"),
                .reasonCode = QStringLiteral("walkout"),
                .globalRestock = true,
                .pin = pin};
    }

    static OrderRefundPayload refundOf(qint64 orderId, qint64 lineIndex, const QString& pin)
    {
        return {.orderId = orderId,
                .items = Json::array({Json{{"line_index", lineIndex}, {"quantity", 1}, {"restock", false}}}),
                .reasonNote = QStringLiteral("Food Quality"),
                .reasonCode = QStringLiteral("customer_complaint"),
                .pin = pin};
    }

    // Outbox rows still to be sent.
    QList<OutboxItem> pendingItems() { return test::await(_outbox.getPendingItems()); }
};

// Faults × operations ---------------------------------------------------------

enum class Fault {
    unreachable,
    timeout,
    serverError,
    unreadableReply,
    requestTimeout,
    rateLimited,
    badRequest,
    forbidden
};

struct FaultCase {
    const char* name;
    Fault fault;
    bool isRefusal;
};

void PrintTo(const FaultCase& value, std::ostream* out)
{
    *out << value.name;
}

struct OperationCase {
    const char* name;
    const char* method;
    const char* path; // the back-end route, below /api/pos/v1
    std::optional<LocalOrderModel> stored;
    std::function<QCoro::Task<>(OrderRepository&)> run;
    const char* queuedAction;  // the outbox row an unconfirmed operation leaves
    const char* paymentStatus; // of the order's row after an unconfirmed operation
    double drawerChange;       // after an unconfirmed operation
    double creditChange;       // after an unconfirmed operation
    double cashForOtherShifts; // kept apart by the open shift after an unconfirmed operation
    // The rows of the open shift's offline X after an unconfirmed operation,
    // which count its own orders only.
    double refundRow = 0;
    double voidRow = 0;
};

void PrintTo(const OperationCase& value, std::ostream* out)
{
    *out << value.name;
}

using Fixture = test::OrderStoreFixture;

// Requests are built outside the coroutines below: the compiler mishandles
// braced lists of literals inside them.
CreateOrderPayload saleTo501(const QString& tender)
{
    CreateOrderPayload request = Fixture::sale(tender, {Fixture::line(101, 100, 2)}, orderKey);
    request.customer = Json{{"id", 501}, {"name", "Imran Qureshi"}};
    return request;
}

QList<CartItem> ticketOfTwoLines()
{
    return {Fixture::line(101, 100, 2, 1), Fixture::line(301, 50, 1, 1)};
}

OrderVoidPayload walkoutVoid()
{
    return {.orderId = 1002,
            .reasonNote = QStringLiteral("Walkout"),
            .reasonCode = QStringLiteral("walkout"),
            .globalRestock = true,
            .pin = managerPin};
}

OrderRefundPayload secondLineRefund()
{
    return {.orderId = 1002,
            .items = Json::array({Json{{"line_index", 1}, {"quantity", 1}}}),
            .reasonNote = QStringLiteral("Cold"),
            .reasonCode = QStringLiteral("other"),
            .pin = managerPin};
}

QCoro::Task<> submitCash(OrderRepository& orders)
{
    co_await orders.submitOrder(saleTo501(QStringLiteral("cash")));
}

QCoro::Task<> submitCredit(OrderRepository& orders)
{
    co_await orders.submitOrder(saleTo501(QStringLiteral("khata")));
}

QCoro::Task<> settleSale(OrderRepository& orders)
{
    co_await orders.settleOrder(1002, Fixture::sale(QStringLiteral("cash"), ticketOfTwoLines(), orderKey));
}

QCoro::Task<> fireRound(OrderRepository& orders)
{
    QList<CartItem> ticket = ticketOfTwoLines();
    ticket.append(Fixture::line(402, 120, 2));
    co_await orders.fireOrderBatch(1002, ticket, orderKey);
}

QCoro::Task<> voidSale(OrderRepository& orders)
{
    co_await orders.voidOrder(walkoutVoid(), orderKey);
}

QCoro::Task<> refundSale(OrderRepository& orders)
{
    co_await orders.refundOrder(secondLineRefund(), orderKey);
}

LocalOrderModel storedWith(const QString& tender, const QString& paymentStatus)
{
    LocalOrderModel order = Fixture::storedOrder(orderKey, 1002, tender, paymentStatus);
    order.customerId = 501;
    return order;
}

// Sold before the open shift opened (at 09:00).
LocalOrderModel storedEarlierWith(const QString& tender)
{
    LocalOrderModel order = storedWith(tender, QStringLiteral("paid"));
    order.createdAt = QStringLiteral("2025-03-09T08:30:00.000");
    return order;
}

const std::vector<OperationCase> operations{
    {"submit cash sale", "POST", "/orders", std::nullopt, submitCash, "order_create", "paid", 232, 0, 0},
    {"submit credit sale", "POST", "/orders", std::nullopt, submitCredit, "order_create", "paid", 0, 232, 0},
    {"settle cash", "POST", "/orders/*/settle", storedWith(QStringLiteral("paylater"), QStringLiteral("unpaid")),
     settleSale, "order_checkout", "paid", 290, 0, 0},
    {"kitchen round", "POST", "/orders/*/fire", storedWith(QStringLiteral("paylater"), QStringLiteral("unpaid")),
     fireRound, "order_fire", "unpaid", 0, 0, 0},
    {"void cash sale", "POST", "/orders/*/void", storedWith(QStringLiteral("cash"), QStringLiteral("paid")), voidSale,
     "order_void", "voided", -290, 0, 0, 0, 290},
    {"void earlier shift's cash sale", "POST", "/orders/*/void", storedEarlierWith(QStringLiteral("cash")), voidSale,
     "order_void", "voided", -290, 0, 290},
    {"refund credit sale", "POST", "/orders/*/refund", storedWith(QStringLiteral("khata"), QStringLiteral("paid")),
     refundSale, "order_refund", "partially_refunded", 0, -58, 0, 58},
    {"refund earlier shift's cash sale", "POST", "/orders/*/refund", storedEarlierWith(QStringLiteral("cash")),
     refundSale, "order_refund", "partially_refunded", -58, 0, 58},
};

const std::vector<FaultCase> faults{
    {"back end unreachable", Fault::unreachable, false},
    {"time-out", Fault::timeout, false},
    {"500", Fault::serverError, false},
    {"unreadable reply", Fault::unreadableReply, false},
    {"408", Fault::requestTimeout, false},
    {"429", Fault::rateLimited, false},
    {"400", Fault::badRequest, true},
    {"403", Fault::forbidden, true},
};

class Faults : public OrderBackendTest, public ::testing::WithParamInterface<std::tuple<FaultCase, OperationCase>> {
protected:
    // Only the time-out waits less than its answer takes.
    Faults()
        : OrderBackendTest(std::get<FaultCase>(GetParam()).fault == Fault::timeout ? 400ms : test::hangTimeout)
    {
    }

    void arrange(const FaultCase& fault, const OperationCase& operation)
    {
        test::ScriptedReply reply;
        switch (fault.fault) {
        case Fault::unreachable:
            pointAt(test::closedPort());
            return;
        case Fault::timeout:
            reply = replies::success(Json{{"order_id", 1002}});
            reply.delayMs = 1500;
            break;
        case Fault::serverError:
            reply = replies::failure(500, "SERVER_ERROR", "Database unavailable.");
            break;
        case Fault::unreadableReply:
            reply.rawBody = QByteArray(R"({"success":true,"data":{"order_id":10)");
            break;
        case Fault::requestTimeout:
            reply = replies::failure(408, "REQUEST_TIMEOUT", "The request took too long.");
            break;
        case Fault::rateLimited:
            reply = replies::tooManyRequests("30");
            break;
        case Fault::badRequest:
            reply = replies::failure(400, "ORDER_REJECTED", "Item 403 is not available.");
            break;
        case Fault::forbidden:
            reply = replies::failure(403, "INVALID_PIN", "A manager PIN is required.");
            break;
        }
        _backend.setReply(QString::fromLatin1(operation.method), QString::fromLatin1(operation.path), reply);
    }
};

TEST_P(Faults, LeaveExactlyWhatTheDecisionsSay)
{
    const auto& [fault, operation] = GetParam();
    if (operation.stored) {
        store(*operation.stored);
    }
    arrange(fault, operation);
    const std::optional<LocalOrderModel> before = order(orderKey);

    if (fault.isRefusal) {
        EXPECT_THROW(test::await(operation.run(*_orders)), ApiException);
        EXPECT_EQ(order(orderKey), before);
        EXPECT_TRUE(pendingItems().isEmpty());
        EXPECT_DOUBLE_EQ(drawer(), 5000);
        EXPECT_DOUBLE_EQ(balance(501), 1250);
        EXPECT_DOUBLE_EQ(cashRefundedForOtherShifts(), 0);
        return;
    }
    test::await(operation.run(*_orders));
    ASSERT_EQ(pendingItems().size(), 1);
    EXPECT_EQ(pendingItems().first().actionType, operation.queuedAction);
    EXPECT_EQ(order(orderKey)->paymentStatus, operation.paymentStatus);
    EXPECT_DOUBLE_EQ(drawer(), 5000 + operation.drawerChange);
    EXPECT_DOUBLE_EQ(balance(501), 1250 + operation.creditChange);
    EXPECT_DOUBLE_EQ(cashRefundedForOtherShifts(), operation.cashForOtherShifts);
    const XReportData report = test::await(_shifts->getXReportLocally(*test::await(_shifts->getActiveShift())));
    EXPECT_DOUBLE_EQ(report.otherShiftsCashBack, operation.cashForOtherShifts);
    EXPECT_DOUBLE_EQ(report.refundOrdersAmount, operation.refundRow);
    EXPECT_DOUBLE_EQ(report.voidOrdersAmount, operation.voidRow);
}

std::string faultCaseName(const ::testing::TestParamInfo<std::tuple<FaultCase, OperationCase>>& param)
{
    std::string name = std::string(std::get<1>(param.param).name) + " after " + std::get<0>(param.param).name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Orders, Faults,
                         ::testing::Combine(::testing::ValuesIn(faults), ::testing::ValuesIn(operations)),
                         faultCaseName);

// Idempotency ---------------------------------------------------------------

TEST_F(OrderBackendTest, RetryAfterALostReplyCreatesOneOrder)
{
    test::ReplyDroppingProxy proxy(_backend.port());
    pointAt(proxy.port());
    const CreateOrderPayload firstRound =
        sale(QStringLiteral("paylater"), {line(201, 950, 1, 1), line(302, 40, 4, 1)}, orderKey);

    const CheckoutResult lost = test::await(_orders->submitOrder(firstRound));
    pointAt(_backend.port());
    const CheckoutResult retried = test::await(_orders->submitOrder(firstRound));

    EXPECT_TRUE(lost.isOffline);
    EXPECT_EQ(retried.orderId, 1001);
    // The HTTP layer itself may resend a request whose connection dropped: every
    // copy carries the same key.
    const auto posts = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders"));
    ASSERT_GE(posts.size(), 2);
    for (const auto& post : posts) {
        EXPECT_EQ(post.headers.value(QStringLiteral("x-idempotency-key")), orderKey);
    }
    const Json listed = test::await(_api.get(QStringLiteral("/orders"), Json{{"status", "all"}}));
    EXPECT_EQ(listed.at("data").at("orders").size(), 1);
    EXPECT_EQ(order(orderKey)->serverOrderId, 1001);
    EXPECT_EQ(outbox(orderKey)->status, "synced");
}

// PINs at rest ----------------------------------------------------------------

TEST_F(OrderBackendTest, NoPinReachesTheDatabaseFileInClear)
{
    pointAt(test::closedPort());
    store(storedOrder(QStringLiteral("ord_voided"), 1002));
    store(storedOrder(QStringLiteral("ord_refunded"), 1003));
    store(storedOrder(QStringLiteral("ord_local_refund"), std::nullopt));
    CreateOrderPayload creditSale = sale(QStringLiteral("khata"), {line(101, 100, 2)}, QStringLiteral("ord_local"));
    creditSale.customer = Json{{"id", 501}, {"manager_pin", managerPin.toStdString()}};

    test::await(_orders->submitOrder(creditSale));
    test::await(_orders->voidOrder(voidOf(1002, managerPin), QStringLiteral("ord_voided")));
    test::await(_orders->refundOrder(refundOf(1003, 0, managerPin), QStringLiteral("ord_refunded")));
    test::await(_orders->refundOrder(refundOf(0, 0, managerPin), QStringLiteral("ord_local_refund")));
    test::await(_orders->voidOrder(voidOf(0, managerPin), QStringLiteral("ord_local")));

    const QList<OutboxItem> queued = outboxItems();
    ASSERT_EQ(queued.size(), 4);
    for (const OutboxItem& item : queued) {
        EXPECT_EQ(_sealer->unsealPins(item.payload).dump().find("482913") != std::string::npos, true)
            << item.clientUuid.toStdString();
    }
    const QString file = _folder.appDataPath() + QStringLiteral("/databases/kestro_pos_local.db");
    for (const QString& path : {file, file + QStringLiteral("-wal")}) {
        QFile bytes(path);
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_FALSE(bytes.readAll().contains(managerPin.toUtf8())) << path.toStdString();
    }
}

// A refund of an order the back end merged ----------------------------------

struct MergedRefundCase {
    const char* name;
    const char* tender;
    bool isOpenedHere; // a tab of this terminal's customer, settled on another terminal
    bool isOnline;
};

void PrintTo(const MergedRefundCase& value, std::ostream* out)
{
    *out << value.name;
}

const Json couponSave10{{"code", "SAVE10"}, {"type", "P"}, {"discount", 10}};

class MergedOrderRefunds : public OrderBackendTest, public ::testing::WithParamInterface<MergedRefundCase> {
protected:
    // A lemonade (350) and a karahi (1200) sold with SAVE10 on another
    // terminal, or settled there after this terminal opened the tab; the
    // back end's number of the order.
    qint64 sellElsewhere()
    {
        const MergedRefundCase& refund = GetParam();
        const QList<CartItem> lines{line(201, 350, 1, 1), line(202, 1200, 1, 1)};
        const Json customer{{"id", 501}, {"name", "Imran Qureshi"}};
        if (!refund.isOpenedHere) {
            CreateOrderPayload request = sale(QString::fromLatin1(refund.tender), lines, QStringLiteral("pos_other_7"));
            request.coupon = couponSave10;
            request.customer = customer;
            return test::await(_api.post(QStringLiteral("/orders"), request.toJson()))
                .at("data")
                .at("order_id")
                .get<qint64>();
        }
        CreateOrderPayload tab = sale(QStringLiteral("paylater"), lines, orderKey);
        tab.customer = customer;
        const qint64 orderId = test::await(_orders->submitOrder(tab)).orderId;
        const Json settlement{{"payment_method", refund.tender},
                              {"coupon", couponSave10},
                              {"customer", customer},
                              {"client_uuid", orderKey.toStdString()}};
        test::await(_api.post(QStringLiteral("/orders/%1/settle").arg(orderId), settlement));
        return orderId;
    }

    // Sends the queued refund as the outbox drain does.
    void drainRefund()
    {
        const QList<OutboxItem> queued = pendingItems();
        ASSERT_EQ(queued.size(), 1);
        drain(queued.first());
    }

    double backendRefunded(qint64 orderId)
    {
        return test::await(_api.get(QStringLiteral("/orders/%1").arg(orderId)))
            .at("data")
            .at("refunded_amount")
            .get<double>();
    }
};

// The hub's pull merges the order with the back end's discount, so the drawer
// or the customer's cached credit moves by what the back end gives back for
// the lemonade: 1550 less 155 plus 16 % of 1395 is 1618.20, and the lemonade
// was paid 365.40 of it (not 400.40).
TEST_P(MergedOrderRefunds, MoveTheTillByWhatTheBackEndGivesBack)
{
    const MergedRefundCase& refund = GetParam();
    const qint64 orderId = sellElsewhere();
    test::await(_orders->getOrders());
    const double drawerBefore = drawer();
    const double balanceBefore = balance(501);
    if (!refund.isOnline) {
        pointAt(test::closedPort());
    }

    test::await(_orders->refundOrder(refundOf(orderId, 0, managerPin), std::nullopt));
    if (!refund.isOnline) {
        pointAt(_backend.port());
        drainRefund();
    }

    const double givenBack = backendRefunded(orderId);
    EXPECT_DOUBLE_EQ(givenBack, 365.4);
    const bool isCash = QByteArray(refund.tender) == "cash";
    EXPECT_EQ(money::round2(drawerBefore - drawer()), isCash ? givenBack : 0);
    EXPECT_EQ(money::round2(balanceBefore - balance(501)), isCash ? 0 : givenBack);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, MergedOrderRefunds,
    ::testing::Values(MergedRefundCase{"cash sale of another terminal online", "cash", false, true},
                      MergedRefundCase{"cash sale of another terminal offline", "cash", false, false},
                      MergedRefundCase{"tab settled elsewhere on house credit online", "khata", true, true},
                      MergedRefundCase{"tab settled elsewhere on house credit offline", "khata", true, false},
                      MergedRefundCase{"tab settled elsewhere in cash offline", "cash", true, false}),
    test::paramCaseName<MergedRefundCase>);

// A shift the back end numbered after it opened ----------------------------------

// The shift opened while the back end was away; the drain then sent its
// queued opening, the back end numbered it (41) and the local row took the
// number. A caller may still hold the record read when it opened, whose id
// is the row key.
struct HeldRecordCase {
    const char* name;
    bool isReadSinceNumbering;
};

void PrintTo(const HeldRecordCase& value, std::ostream* out)
{
    *out << value.name;
}

class NumberedShift;

struct ShiftRequestCase {
    const char* name;
    // Makes the request with the shift id held; yields the shift id the back end heard.
    Json (NumberedShift::*send)(qint64 heldShiftId);
};

void PrintTo(const ShiftRequestCase& value, std::ostream* out)
{
    *out << value.name;
}

class NumberedShift : public BackendFixture,
                      public ::testing::WithParamInterface<std::tuple<HeldRecordCase, ShiftRequestCase>> {
protected:
    NumberedShift()
    {
        const QString key = QStringLiteral("shift_uuid_1741510800000");
        Json opening{{"user_id", 7}, {"user_name", "Bilal Ahmed"}, {"opening_float", 5000.0}, {"opened_at", openedAt}};
        _opened =
            test::await(_shifts->openShiftQueued(QString::fromLatin1(openedAt), key, 7, QStringLiteral("Bilal Ahmed"),
                                                 5000, {OutboxActions::shiftOpen, key, std::move(opening)}));
        drain(*outbox(key));
        _numbered = *test::await(_shifts->getActiveShift());
    }

    qint64 heldShiftId() const
    {
        return std::get<HeldRecordCase>(GetParam()).isReadSinceNumbering ? _numbered.id : _opened.id;
    }

    static Json shiftIdOf(const test::RecordedRequest& request) { return request.json().value("shift_id", Json()); }

    static constexpr const char* openedAt = "2025-03-09T09:00:00.000";
    inline static const QString tabKey = QStringLiteral("ord_1741510900000_1");

    ShiftSummary _opened;
    ShiftSummary _numbered;

public:
    Json onlineSale(qint64 heldShiftId)
    {
        CreateOrderPayload request =
            OrderStoreFixture::sale(QStringLiteral("cash"), {line(201, 350, 1)}, QStringLiteral("pos_sale_1"));
        request.shiftId = heldShiftId;
        EXPECT_FALSE(test::await(_orders->submitOrder(request)).isOffline);
        return shiftIdOf(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders")).last());
    }

    Json firstKitchenRound(qint64 heldShiftId)
    {
        const CheckoutResult tab = test::await(_orders->submitOrder(tabOf(heldShiftId)));
        EXPECT_FALSE(tab.isOffline);
        return shiftIdOf(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders")).last());
    }

    Json settlement(qint64 heldShiftId)
    {
        const qint64 orderId = test::await(_orders->submitOrder(tabOf(heldShiftId))).orderId;
        CreateOrderPayload payment = OrderStoreFixture::sale(QStringLiteral("cash"), {line(201, 350, 1, 1)}, tabKey);
        payment.orderId = orderId;
        payment.shiftId = heldShiftId;
        EXPECT_FALSE(test::await(_orders->settleOrder(orderId, payment)).isOffline);
        return shiftIdOf(
            _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/%1/settle").arg(orderId)).last());
    }

    Json hubList(qint64 heldShiftId)
    {
        test::await(_orders->getOrders(_numbered.openedAt, heldShiftId));
        const QUrlQuery query(_backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/orders")).last().query);
        return Json(query.queryItemValue(QStringLiteral("shift_id")).toLongLong());
    }

private:
    static CreateOrderPayload tabOf(qint64 heldShiftId)
    {
        CreateOrderPayload tab = OrderStoreFixture::sale(QStringLiteral("paylater"), {line(201, 350, 1, 1)}, tabKey);
        tab.shiftId = heldShiftId;
        return tab;
    }
};

TEST_P(NumberedShift, RequestsNameTheIdTheLocalStoreHoldsWhicheverRecordTheCallerHolds)
{
    ASSERT_EQ(_numbered.serverShiftId, 41);
    ASSERT_NE(_opened.id, 41);

    const Json heard = (this->*std::get<ShiftRequestCase>(GetParam()).send)(heldShiftId());

    EXPECT_EQ(heard, 41);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, NumberedShift,
    ::testing::Combine(::testing::Values(HeldRecordCase{"record read when it opened", false},
                                         HeldRecordCase{"record read since", true}),
                       ::testing::Values(ShiftRequestCase{"online sale", &NumberedShift::onlineSale},
                                         ShiftRequestCase{"first kitchen round", &NumberedShift::firstKitchenRound},
                                         ShiftRequestCase{"settlement", &NumberedShift::settlement},
                                         ShiftRequestCase{"hub list of the shift", &NumberedShift::hubList})),
    [](const auto& testCase) {
        std::string name = std::string(std::get<1>(testCase.param).name) + " with " + std::get<0>(testCase.param).name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

// The road of one sale, online ------------------------------------------------

TEST_F(OrderBackendTest, TableOrderRunsEndToEndAgainstTheBackEnd)
{
    const QList<CartItem> firstRound{line(201, 950, 1, 1), line(302, 40, 4, 1)};
    const CheckoutResult created =
        test::await(_orders->submitOrder(sale(QStringLiteral("paylater"), firstRound, orderKey)));
    ASSERT_EQ(created.orderId, 1001);

    const FireBatchResult round =
        test::await(_orders->fireOrderBatch(1001, {firstRound[0], firstRound[1], line(402, 120, 2)}, orderKey));
    EXPECT_EQ(round.batchNumber, 2);
    EXPECT_EQ(round.items.size(), 3);

    const CheckoutResult settled =
        test::await(_orders->settleOrder(1001, sale(QStringLiteral("card"), round.items, orderKey)));
    EXPECT_EQ(settled.orderId, 1001);
    EXPECT_DOUBLE_EQ(settled.total, 1417.5); // 1350 + 5 % card tax
    EXPECT_EQ(order(orderKey)->paymentStatus, "paid");
    EXPECT_EQ(order(orderKey)->syncStatus, "synced");

    const Json refunded = test::await(_orders->refundOrder(refundOf(1001, 2, managerPin), orderKey));
    EXPECT_EQ(refunded.at("payment_status"), "partially_refunded");
    EXPECT_EQ(order(orderKey)->paymentStatus, "partially_refunded");

    EXPECT_THROW(test::await(_orders->voidOrder(voidOf(1001, QStringLiteral("1234")), orderKey)), ApiException);
    EXPECT_EQ(order(orderKey)->paymentStatus, "partially_refunded");
    EXPECT_TRUE(pendingItems().isEmpty());

    const OrderLists lists = test::await(_orders->getOrders());
    ASSERT_EQ(lists.orders.size(), 1);
    EXPECT_EQ(lists.orders.first().orderId, 1001);
    EXPECT_EQ(test::await(_orders->provisionalBill(1001)).at("status"), "provisional");
    const QString dineIn = QStringLiteral("dinein");
    EXPECT_EQ(
        test::await(_orders->validateCoupon(QStringLiteral("SAVE10"), std::nullopt, dineIn, 1350)).at("discount_value"),
        10);
    EXPECT_THROW(test::await(_orders->validateCoupon(QStringLiteral("FLAT200"), std::nullopt, dineIn, 500)),
                 ApiException);
}

} // namespace
