/*
 * Checks that customer work on the till ends in the right figures whether the back end accepts it,
 * refuses it or cannot be used. The tests script a reply of the fake back end, call the customer
 * repository over real HTTP, and compare the returned model with the cached row, the drawer and
 * the outbox. A refusal such as 422 must reach the caller and change nothing, while a 500, a lost
 * connection or an unusable reply leads to a local write plus a queued row. Later tests follow the
 * money through shift reports, a handover, the ledger and the switch to a server id.
 */
#include "pos/repositories/customer_repository.h"

#include "core/api/api_exception.h"
#include "core/storage/database_error.h"
#include "dev_backend/replies.h"
#include "pos/repositories/customer_fixture.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/refused_queue.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/qstring_printer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <numeric>

namespace {

using test::await;

// These fields serve as the request, as the expected request body and as the start of the expected
// outbox payload. The comparisons work on dump() text, so the order of the keys matters as well as
// the values.
const Json newCustomerFields = {{"name", "Usman Ali"},
                                {"telephone", "03451234567"},
                                {"tab_enabled", true},
                                {"credit_limit", 5000.0},
                                {"payment_terms_days", 30}};

test::ScriptedReply reply(int status, Json body = Json::object())
{
    test::ScriptedReply scripted;
    scripted.status = status;
    scripted.body = std::move(body);
    return scripted;
}

// Stands for a back end that can be reached but cannot do the work. The tests expect the same
// local fallback as for a lost connection.
test::ScriptedReply serverError()
{
    return reply(500, {{"success", false}, {"code", "SERVER_ERROR"}, {"message", "Database unavailable."}});
}

// The status alone decides what a test expects. 400, 401, 403, 404 and 422 are raised to the
// caller, while 408 and 409 with this same body decide nothing and the work is queued.
test::ScriptedReply refusal(int status)
{
    return reply(status, {{"success", false}, {"code", "REFUSED"}, {"message", "Not allowed."}});
}

test::ScriptedReply dropped()
{
    test::ScriptedReply scripted;
    scripted.dropConnection = true;
    return scripted;
}

// An HTTP reply does arrive here, but its text is not valid JSON, so the failure happens while
// reading it and not on the connection.
test::ScriptedReply unreadable()
{
    test::ScriptedReply scripted;
    scripted.rawBody = QByteArray("{\"data\": not json");
    return scripted;
}

// The rate is a percentage. In exclusive mode the tax comes on top, so 1000 at 16 collects 1160;
// in inclusive mode it is part of the amount, so 1000 collects 1000, of which 137.93 is tax.
KhataSettlePayload settlement(double amount, const QString& method, double taxRate = 0,
                              const QString& taxMode = QStringLiteral("exclusive"))
{
    KhataSettlePayload payload;
    payload.amount = amount;
    payload.paymentMethod = method;
    payload.taxRate = taxRate;
    payload.taxMode = taxMode;
    payload.notes = QStringLiteral("POS Debt Settlement");
    return payload;
}

// Accepts lower-case text without braces, with version digit 4 and a variant digit of 8, 9, a or
// b. QUuid's default text form has braces and would not match.
bool isUuidV4(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return pattern.match(text).hasMatch();
}

class CustomerRepositoryTest : public test::CustomerRepositoryFixture {
protected:
    // Customer 501 as the seed back end lists it: limit 5000, owing 1250.
    void cacheImran() { await(_customers.cacheCustomers({customer(501, "Imran Qureshi", 1250, 5000)})); }

    // Dereferences the row unchecked, so the customer must be cached; a test with an uncached
    // customer has to skip this call.
    double balanceOf(qint64 id) { return customerRow(id)->value(QStringLiteral("current_balance")).toDouble(); }

    Json payloadOf(const SqlRow& row)
    {
        return Json::parse(row.value(QStringLiteral("payload_json")).toString().toStdString());
    }

    // The test clock stands still, so this equals the moment the repository reads during a call.
    // An offline customer gets the negative of it as id and an offline settlement gets it as
    // transaction id, which makes both predictable.
    qint64 nowMs() const { return _clock.now().toMSecsSinceEpoch(); }
};

TEST_F(CustomerRepositoryTest, SearchAsksTheBackEndAndCachesWhatItFinds)
{
    // The blanks around the term must be stripped before the request is built, or the query would
    // not read exactly q=imran.
    const QList<CustomerModel> found = await(_repository->searchCustomers("  imran "));

    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, 501);
    EXPECT_EQ(_backend.requestsTo("GET", "/customers").value(0).query, "q=imran");
    EXPECT_DOUBLE_EQ(balanceOf(501), 1250);

    // An empty term sends no q and asks for a list limited to 50 instead; the seed data answers
    // with two customers.
    EXPECT_EQ(await(_repository->searchCustomers("")).size(), 2);
    EXPECT_EQ(_backend.requestsTo("GET", "/customers").value(1).query, "limit=50");
}

// None of the scripted replies contains customer 900, so getting 900 shows that the cache
// answered. The fourth failure is a 200 whose customer entry is the number 42: well-formed JSON
// that cannot be read as a customer counts as a failure too.
TEST_F(CustomerRepositoryTest, SearchFallsBackToCachedMatchesOnlyWhenTheBackEndFails)
{
    await(_customers.cacheCustomers({customer(900, "Imran Local", 0)}));
    const Json notAnObject = {{"data", {{"customers", {42}}}}};

    for (const test::ScriptedReply& failing : {serverError(), dropped(), unreadable(), reply(200, notAnObject)}) {
        _backend.setReply("GET", "/customers", failing);
        const QList<CustomerModel> found = await(_repository->searchCustomers("imran"));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].id, 900);
    }

    // An empty list is a valid answer and must win over the cached match. Otherwise a customer the
    // back end no longer lists would keep turning up in searches.
    _backend.setReply("GET", "/customers", reply(200, {{"data", {{"customers", Json::array()}}}}));
    EXPECT_TRUE(await(_repository->searchCustomers("imran")).isEmpty());
}

TEST_F(CustomerRepositoryTest, CreatedOnlineTheCustomerIsCachedAsSynced)
{
    const CustomerModel created = await(_repository->createCustomer(newCustomerFields));

    EXPECT_EQ(created.id, 503);
    EXPECT_EQ(created.name, "Usman Ali");
    // The online request carries the caller's fields unchanged; client_uuid and is_offline belong
    // to the queued payload.
    EXPECT_EQ(_backend.requestsTo("POST", "/customers").value(0).body,
              QByteArray::fromStdString(newCustomerFields.dump()));
    EXPECT_EQ(customerRow(503)->value("is_synced").toInt(), 1);
    EXPECT_TRUE(outboxRows().isEmpty());
}

// Pairs a reply that must not count as a created customer with the name the local record should
// derive from the given fields.
struct OfflineCreateCase {
    const char* name;
    test::ScriptedReply backEnd;
    Json fields;
    QString expectedName;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name;
// without it, a failure would show the raw bytes of the struct.
void PrintTo(const OfflineCreateCase& createCase, std::ostream* out)
{
    *out << createCase.name;
}

// The fixture already derives from testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class OfflineCreation : public CustomerRepositoryTest, public ::testing::WithParamInterface<OfflineCreateCase> { };

TEST_P(OfflineCreation, GivesANegativeIdAndAKeyAndQueuesTheCustomer)
{
    const OfflineCreateCase& create = GetParam();
    _backend.setReply("POST", "/customers", create.backEnd);

    const CustomerModel created = await(_repository->createCustomer(create.fields));

    // A negative id cannot collide with one from the back end, where a usable id is positive, and
    // it marks the customer as having no server id yet.
    EXPECT_EQ(created.id, -nowMs());
    EXPECT_EQ(created.name, create.expectedName);
    EXPECT_DOUBLE_EQ(created.currentTabBalance, 0);
    // Two of the cases leave the payment terms out of their fields, so 30 is checked here as the
    // default as well as a value that was sent.
    EXPECT_EQ(created.paymentTermsDays, 30);
    EXPECT_FALSE(created.isSynced);
    ASSERT_TRUE(created.clientUuid.has_value());
    const QString key = *created.clientUuid;
    EXPECT_TRUE(isUuidV4(key)) << key.toStdString();

    const SqlRow row = *customerRow(created.id);
    EXPECT_EQ(row.value("is_synced").toInt(), 0);
    EXPECT_EQ(row.value("client_uuid").toString(), key);
    const QList<SqlRow> queued = outboxRows();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].value("action_type").toString(), "customer_create");
    EXPECT_EQ(queued[0].value("client_uuid").toString(), key);
    // The outbox sends it under the key its first attempt carried.
    EXPECT_EQ(_backend.requestsTo("POST", "/customers").value(0).headers.value("x-idempotency-key"), key);
    EXPECT_EQ(queued[0].value("status").toString(), "pending");
    // The expected text is built in the payload's own order: the caller's fields, then
    // client_uuid, then is_offline. Comparing dumps means that a reordered payload fails as well
    // as a wrong value.
    Json expectedPayload = create.fields;
    expectedPayload["client_uuid"] = key.toStdString();
    expectedPayload["is_offline"] = true;
    EXPECT_EQ(queued[0].value("payload_json").toString().toStdString(), expectedPayload.dump());
}

// Three kinds of reply end in the same local creation: no usable result at all (500, dropped
// connection, broken JSON), statuses that decide nothing (408, 409 and the rate limit), and
// successes without a usable id. An id has to be a positive number, so -4 and the text "503" do
// not count, and neither a list nor a Location header is searched for one. Without a name in the
// fields, the customer becomes "Offline Patron".
INSTANTIATE_TEST_SUITE_P(
    All, OfflineCreation,
    ::testing::Values(
        OfflineCreateCase{"serverErrorWithoutAnyName", serverError(), Json{{"telephone", "03451234567"}},
                          "Offline Patron"},
        OfflineCreateCase{"noAnswerWithFirstAndLastName", dropped(),
                          Json{{"first_name", "Usman"}, {"last_name", "Ali"}, {"telephone", "0345"}}, "Usman Ali"},
        OfflineCreateCase{"unreadableReply", unreadable(), newCustomerFields, "Usman Ali"},
        OfflineCreateCase{"conflictIsNoRefusal", refusal(409), newCustomerFields, "Usman Ali"},
        OfflineCreateCase{"rateLimited", replies::tooManyRequests("60"), newCustomerFields, "Usman Ali"},
        OfflineCreateCase{"requestTimedOut", refusal(408), newCustomerFields, "Usman Ali"},
        OfflineCreateCase{"replyWithoutId", reply(201, {{"data", {{"customer", {{"name", "Usman Ali"}}}}}}),
                          newCustomerFields, "Usman Ali"},
        OfflineCreateCase{"negativeId", reply(201, {{"data", {{"customer", {{"id", -4}}}}}}), newCustomerFields,
                          "Usman Ali"},
        OfflineCreateCase{"idAsText", reply(201, {{"data", {{"id", "503"}}}}), newCustomerFields, "Usman Ali"},
        OfflineCreateCase{"listReply", reply(200, Json::array({Json{{"id", 503}}})), newCustomerFields, "Usman Ali"},
        OfflineCreateCase{"onlyALocation",
                          test::ScriptedReply{.status = 201,
                                              .rawBody = QByteArray(),
                                              .headers = {{"Location", "/api/pos/v1/customers/503"}}},
                          newCustomerFields, "Usman Ali"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// String literals stay out of co_await expressions: GCC 12 miscompiles them there.
QCoro::Task<> settleCash(CustomerRepository& repository)
{
    // Cash with tax on top touches two places at once: a settlement that was booked despite a
    // refusal would take 1000 off the balance and put 1160 into the drawer.
    KhataSettlePayload payload = settlement(1000, QStringLiteral("cash"), 16);
    co_await repository.settleDebt(501, std::move(payload));
}

QCoro::Task<> createNew(CustomerRepository& repository)
{
    co_await repository.createCustomer(newCustomerFields);
}

QCoro::Task<> raiseLimit(CustomerRepository& repository)
{
    Json changes;
    changes["credit_limit"] = 8000.0;
    co_await repository.updateCustomer(501, std::move(changes));
}

// The call is a pointer to a coroutine function that receives the repository later, because the
// cases are built before a fixture and its repository exist. The coroutine keeps a reference, so
// the repository has to live until the task has finished.
struct RefusalCase {
    const char* name;
    QString method;
    QString path;
    QCoro::Task<> (*call)(CustomerRepository&);
    int status;
};

void PrintTo(const RefusalCase& refusalCase, std::ostream* out)
{
    *out << refusalCase.name;
}

class Refusals : public CustomerRepositoryTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(Refusals, ReachTheCallerAndLeaveNothingBehind)
{
    const RefusalCase& refused = GetParam();
    cacheImran();
    // The snapshots are taken after the customer is cached and before the call, so the comparison
    // covers the whole row and not just the balance. The row count of 1 further down catches a
    // refused creation that still left a customer behind.
    const SqlRow before = *customerRow(501);
    const double drawer = drawerCash();
    _backend.setReply(refused.method, refused.path, refusal(refused.status));

    const ApiException error = test::failureOf(refused.call(*_repository));
    EXPECT_EQ(error.status(), refused.status);
    EXPECT_EQ(error.message(), "Not allowed.");

    EXPECT_EQ(*customerRow(501), before);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) AS n FROM cached_customers")).value(0).value("n").toInt(), 1);
    EXPECT_DOUBLE_EQ(drawerCash(), drawer);
    EXPECT_TRUE(outboxRows().isEmpty());
}

// Each call is tried with two statuses the repository must treat as final. They are 4xx like 408,
// 409 and 429, so a check for the 4xx range alone would not tell the two groups apart.
INSTANTIATE_TEST_SUITE_P(
    All, Refusals,
    ::testing::Values(RefusalCase{"settle422", "POST", "/customers/*/khata/settle", &settleCash, 422},
                      RefusalCase{"settle404", "POST", "/customers/*/khata/settle", &settleCash, 404},
                      RefusalCase{"create422", "POST", "/customers", &createNew, 422},
                      RefusalCase{"create401", "POST", "/customers", &createNew, 401},
                      RefusalCase{"update403", "PUT", "/customers/*", &raiseLimit, 403},
                      RefusalCase{"update400", "PUT", "/customers/*", &raiseLimit, 400}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct OfflineCallCase {
    const char* name;
    QString method;
    QString path;
    QCoro::Task<> (*call)(CustomerRepository&);
};

void PrintTo(const OfflineCallCase& callCase, std::ostream* out)
{
    *out << callCase.name;
}

class WholeOfflineCalls : public CustomerRepositoryTest, public ::testing::WithParamInterface<OfflineCallCase> { };

// Offline, the call's last write, its outbox row, fails: the balance, the
// drawer and the cached customer must not change without it.
TEST_P(WholeOfflineCalls, LeaveNothingWhenTheirOutboxRowCannotBeWritten)
{
    cacheImran();
    _backend.setReply(GetParam().method, GetParam().path, serverError());
    // The order matters: the 500 above forces the offline path, where an outbox row is written,
    // and the snapshot below is taken after the customer is cached, so it holds the state that
    // must survive the failed call.
    test::refuseOutboxWrites(_database);
    const QStringList before = test::actionTables(_database);

    // The exception type is named because the other tests use failureOf for an ApiException. Here
    // the storage failure itself has to reach the caller, not the 500 that led to the offline
    // path.
    test::failureOf<DatabaseError>(GetParam().call(*_repository));

    EXPECT_EQ(test::actionTables(_database), before);
}

INSTANTIATE_TEST_SUITE_P(All, WholeOfflineCalls,
                         ::testing::Values(OfflineCallCase{"settle", "POST", "/customers/*/khata/settle", &settleCash},
                                           OfflineCallCase{"create", "POST", "/customers", &createNew},
                                           OfflineCallCase{"update", "PUT", "/customers/*", &raiseLimit}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The expected figures are literals, so the check does not depend on the arithmetic it tests. The
// reply comes last with a default, which lets a case that needs a plain 500 leave it out.
struct OfflineSettleCase {
    const char* name;
    bool isCached;
    KhataSettlePayload payload;
    double expectedCollected; // as the back end would say: the drawer's take for cash, the card's charge
    double expectedTax;
    double expectedDrawerIncrease;
    double expectedNewBalance;
    test::ScriptedReply backEnd = serverError();
};

void PrintTo(const OfflineSettleCase& settleCase, std::ostream* out)
{
    *out << settleCase.name;
}

class OfflineSettlement : public CustomerRepositoryTest, public ::testing::WithParamInterface<OfflineSettleCase> { };

TEST_P(OfflineSettlement, LowersTheBalanceFillsTheDrawerAndQueuesTheSettlement)
{
    const OfflineSettleCase& settle = GetParam();
    if (settle.isCached) {
        cacheImran();
    }
    // The fixture's shift already holds cash, so the assertion below looks at the increase and not
    // at the total.
    const double drawer = drawerCash();
    _backend.setReply("POST", "/customers/*/khata/settle", settle.backEnd);

    const KhataSettleResult result = await(_repository->settleDebt(501, settle.payload));

    EXPECT_TRUE(result.isOffline);
    EXPECT_EQ(result.transactionId, nowMs());
    EXPECT_DOUBLE_EQ(result.amountCollected, settle.expectedCollected);
    // The debt falls by the amount alone. Tax on top is collected and reported, but it does not
    // reduce what the customer owes.
    EXPECT_DOUBLE_EQ(result.baseSettled, settle.payload.amount);
    EXPECT_DOUBLE_EQ(result.taxAmount, settle.expectedTax);
    EXPECT_DOUBLE_EQ(result.newBalance, settle.expectedNewBalance);
    if (settle.isCached) {
        EXPECT_DOUBLE_EQ(balanceOf(501), settle.expectedNewBalance);
    }
    EXPECT_DOUBLE_EQ(drawerCash(), drawer + settle.expectedDrawerIncrease);

    const QList<SqlRow> queued = outboxRows();
    ASSERT_EQ(queued.size(), 1);
    const QString key = queued[0].value("client_uuid").toString();
    EXPECT_TRUE(isUuidV4(key)) << key.toStdString();
    EXPECT_EQ(queued[0].value("action_type").toString(), "khata_settle");
    // The outbox sends it under the key its first attempt carried.
    EXPECT_EQ(_backend.requestsTo("POST", "/customers/*/khata/settle").value(0).headers.value("x-idempotency-key"),
              key);
    // The payload names the customer by id and by key. Customer 501 has no key, so
    // customer_client_uuid must be an explicit null; leaving the entry out would change the dumped
    // text.
    Json expectedPayload = settle.payload.toJson();
    expectedPayload["customer_id"] = 501;
    expectedPayload["customer_client_uuid"] = nullptr;
    expectedPayload["client_uuid"] = key.toStdString();
    expectedPayload["is_offline"] = true;
    EXPECT_EQ(queued[0].value("payload_json").toString().toStdString(), expectedPayload.dump());
}

// With tax on top, 1000 at 16 percent gives 160 tax, 1160 in the drawer and a balance of 1250 -
// 1000 = 250. For 1000.5 at 15 percent the sum 1150.575 is rounded to 1150.58, and the tax is the
// part above the amount, 150.08. Included tax is 1000 * 16 / 116 = 137.93. A card is charged 1050
// without touching the drawer, and with no cached row the new balance is reported as 0.
INSTANTIATE_TEST_SUITE_P(
    All, OfflineSettlement,
    ::testing::Values(
        OfflineSettleCase{"cashWithTaxOnTopCollectsTheTax", true, settlement(1000, "cash", 16), 1160, 160, 1160, 250},
        OfflineSettleCase{"cashTaxOnTopIsWhatTheDrawerTookAboveTheAmount", true, settlement(1000.5, "cash", 15),
                          1150.58, 150.08, 1150.58, 249.5},
        OfflineSettleCase{"cashWithTaxIncludedCollectsTheAmount", true, settlement(1000, "cash", 16, "inclusive"), 1000,
                          137.93, 1000, 250},
        OfflineSettleCase{"cardLeavesTheDrawerAlone", true, settlement(1000, "card", 5), 1050, 50, 0, 250},
        OfflineSettleCase{"customerNotCachedEndsAtZero", false, settlement(1000, "cash"), 1000, 0, 1000, 0},
        OfflineSettleCase{"rateLimited", true, settlement(1000, "cash"), 1000, 0, 1000, 250,
                          replies::tooManyRequests()},
        OfflineSettleCase{"requestTimedOut", true, settlement(1000, "card"), 1000, 0, 0, 250, refusal(408)},
        OfflineSettleCase{"conflictIsNoRefusal", true, settlement(1000, "card"), 1000, 0, 0, 250, refusal(409)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(CustomerRepositoryTest, SettlementAcceptedOnlineMovesTheSameLocalFiguresAndQueuesNothing)
{
    cacheImran();
    const double drawer = drawerCash();

    const KhataSettleResult result = await(_repository->settleDebt(501, settlement(1250, "cash", 16)));

    // 16 percent of 1250 is 200, so 1450 is collected. The transaction id 79 comes from the back
    // end's reply and not from the clock, and the final false marks the result as online.
    EXPECT_EQ(result, (KhataSettleResult{79, 1450, 1250, 200, 0, false}));
    EXPECT_DOUBLE_EQ(balanceOf(501), 0);
    // The drawer rises by the amount with its tax, 1450, although the balance fell by 1250.
    EXPECT_DOUBLE_EQ(drawerCash(), drawer + 1450);
    EXPECT_TRUE(outboxRows().isEmpty());
}

// Where the shift the settlement goes into came from: opened here while the
// back end was stopped, or the back end's shift cached before it stopped, with
// or without a cash sale the back end already counts.
enum class TillShift { openedHere, fromBackEnd, fromBackEndWithItsSale };

// settlementCash is what the settlement adds to the drawer: tax on top included, and 0 for a card.
struct SettledDrawerCase {
    const char* name;
    TillShift shift;
    KhataSettlePayload payload;
    double cashSale; // rung up while the back end was stopped; 0 for none
    double settlementCash;
    std::optional<test::ScriptedReply> backEnd = serverError(); // none: the back end takes the settlement
};

void PrintTo(const SettledDrawerCase& drawerCase, std::ostream* out)
{
    *out << drawerCase.name;
}

class SettledDrawer : public CustomerRepositoryTest, public ::testing::WithParamInterface<SettledDrawerCase> {
protected:
    // The shift as the till's state holder keeps it: read before the sale and
    // the settlement.
    ShiftSummary heldShift(TillShift shift)
    {
        // SetUp has opened the shift under this key, so the result is dereferenced without a
        // check.
        if (shift == TillShift::openedHere) {
            return *await(_shifts->getShiftByUuid(QStringLiteral("shift_test")));
        }
        // The sale moves two figures together: cash_sales from 0 to 800 and expected_cash from
        // 5380 to 6180. Changing one alone would make the shift contradict itself.
        const bool hasSale = shift == TillShift::fromBackEndWithItsSale;
        // 5000 + its cash sales + 580 settled in cash - 200 paid out.
        const ShiftSummary backEnd = ShiftSummary::fromJson({{"id", 41},
                                                             {"user_id", 7},
                                                             {"user_name", "Bilal Ahmed"},
                                                             {"status", "open"},
                                                             {"opening_float", 5000.0},
                                                             {"cash_sales", hasSale ? 800.0 : 0.0},
                                                             {"tab_settlements_cash", 580.0},
                                                             {"paid_out", 200.0},
                                                             {"expected_cash", hasSale ? 6180.0 : 5380.0},
                                                             {"opened_at", "2025-03-09T09:00:00.000"}});
        // The shift the fixture opened here ended before this one.
        exec(QStringLiteral("UPDATE local_shifts SET status = 'closed'"));
        if (hasSale) {
            // Stored here as every sale is; its cash is in the back end's figures already.
            storeCashSale(QStringLiteral("sold-online"), backEnd.id, 800);
        }
        // The other shift has to be closed before this one is cached, because drawerCash() takes
        // the first open shift it finds and two open ones would make its figure ambiguous.
        await(_shifts->cacheServerShift(backEnd));
        return backEnd;
    }

    // Saving an order leaves the drawer figure alone, so a caller that wants the cash in the
    // drawer must add it with updateShiftCashDrawer. No payment method is set here, and the
    // reports below are expected to count the sale as cash.
    void storeCashSale(const QString& clientUuid, qint64 shiftId, double total)
    {
        LocalOrderRepository orders(_database, *_sealer, _clock, *_config);
        LocalOrderModel order;
        order.clientUuid = clientUuid;
        order.orderStatus = QStringLiteral("completed");
        order.paymentStatus = QStringLiteral("paid");
        order.subtotal = total;
        order.totalAmount = total;
        order.createdAt = QStringLiteral("2025-03-09T09:30:00.000");
        order.updatedAt = order.createdAt;
        order.shiftId = shiftId;
        await(orders.saveOrder(order));
    }
};

// A correct blind count of the drawer closes the shift with no variance.
TEST_P(SettledDrawer, OfflineReportsExpectWhatTheDrawerHolds)
{
    const SettledDrawerCase& till = GetParam();
    cacheImran();
    // Read before the sale and the settlement and not refreshed afterwards. The X report receives
    // this older summary and has to add the later local work to it.
    const ShiftSummary held = heldShift(till.shift);
    const double drawerBefore = drawerCash();
    if (till.cashSale > 0) {
        // The order and the drawer are separate records, so both steps are needed; with one
        // missing, the report and the drawer would differ by the sale.
        storeCashSale(QStringLiteral("sold-offline"), held.id, till.cashSale);
        await(_shifts->updateShiftCashDrawer(till.cashSale));
    }
    if (till.backEnd) {
        _backend.setReply("POST", "/customers/*/khata/settle", *till.backEnd);
    }

    await(_repository->settleDebt(501, till.payload));

    const double drawer = drawerCash();
    // For the shift opened here with a 1200 sale and 1000 settled in cash at 16 percent on top,
    // this is 5000 + 1200 + 1160 = 7360.
    EXPECT_DOUBLE_EQ(drawer, drawerBefore + till.cashSale + till.settlementCash);
    // Settled cash builds on what the held shift already reported. For the back end's shift that
    // is 580 + 1160 = 1740, tax included, while a card settlement leaves it at 580.
    const double settledInCash = held.tabSettlementsCash + till.settlementCash;
    const XReportData x = await(_shifts->getXReportLocally(held));
    EXPECT_DOUBLE_EQ(x.tabSettlementsCash, settledInCash);
    EXPECT_DOUBLE_EQ(x.expectedCash, drawer);
    // The count handed in is the drawer figure itself, so a variance could come only from a wrong
    // expected cash.
    const CloseShiftResult closed =
        await(_shifts->closeShiftLocally(QStringLiteral("2025-03-09T22:00:00.000"), Json::object(), drawer));
    ASSERT_TRUE(closed.zReport.has_value());
    EXPECT_DOUBLE_EQ(closed.zReport->tabSettlementsCash, settledInCash);
    EXPECT_DOUBLE_EQ(closed.zReport->expectedCash, drawer);
    // The tolerance is half of 0.01: a floating-point remainder passes, a difference of one
    // hundredth does not.
    EXPECT_NEAR(closed.zReport->cashVariance, 0, 0.005);
}

// The same settlement of 1000 brings 1160 with 16 percent on top, 1000 with the tax included or
// without tax, and 0 by card. Where the reply is std::nullopt, the fake back end's own answer
// stays in place and the settlement is accepted online, which must lead to the same drawer and
// reports.
INSTANTIATE_TEST_SUITE_P(
    All, SettledDrawer,
    ::testing::Values(
        SettledDrawerCase{"hereCashTaxOnTopWithASale", TillShift::openedHere, settlement(1000, "cash", 16), 1200, 1160},
        SettledDrawerCase{"hereCashTaxOnTopAlone", TillShift::openedHere, settlement(1000, "cash", 16), 0, 1160},
        SettledDrawerCase{"hereCashTaxIncludedWithASale", TillShift::openedHere,
                          settlement(1000, "cash", 16, "inclusive"), 1200, 1000},
        SettledDrawerCase{"hereCashUntaxedWithASale", TillShift::openedHere, settlement(1000, "cash"), 1200, 1000},
        SettledDrawerCase{"hereCardTaxOnTopWithASale", TillShift::openedHere, settlement(1000, "card", 5), 1200, 0},
        SettledDrawerCase{"hereCardUntaxedAlone", TillShift::openedHere, settlement(1000, "card"), 0, 0},
        SettledDrawerCase{"hereCashTakenOnlineWithASale", TillShift::openedHere, settlement(1000, "cash", 16), 1200,
                          1160, std::nullopt},
        SettledDrawerCase{"backEndCashTaxOnTopWithASale", TillShift::fromBackEnd, settlement(1000, "cash", 16), 1200,
                          1160},
        SettledDrawerCase{"backEndCashTaxOnTopAlone", TillShift::fromBackEnd, settlement(1000, "cash", 16), 0, 1160},
        SettledDrawerCase{"backEndCardWithASale", TillShift::fromBackEnd, settlement(1000, "card", 5), 1200, 0},
        SettledDrawerCase{"backEndSalesCashTaxIncludedWithASale", TillShift::fromBackEndWithItsSale,
                          settlement(1000, "cash", 16, "inclusive"), 1200, 1000},
        SettledDrawerCase{"backEndSalesCashTakenOnlineAlone", TillShift::fromBackEndWithItsSale,
                          settlement(1000, "cash", 16), 0, 1160, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The drawer handed over, settlement cash and all, is the incoming shift's
// float: counted there once, never again as that shift's settlement cash.
TEST_F(CustomerRepositoryTest, SettlementCashHandedOverCountsOnceInTheIncomingFloat)
{
    cacheImran();
    _backend.setReply("POST", "/customers/*/khata/settle", serverError());
    await(_repository->settleDebt(501, settlement(1000, "cash", 16)));

    // The outgoing drawer holds 5000 + 1160 = 6160, which becomes the new float. The settlement
    // that follows belongs to the incoming shift and raises the drawer to 6360.
    const ShiftSummary incoming =
        await(_shifts->handoverShiftLocally(true, 8, QStringLiteral("Hina Tariq"), QStringLiteral("5678"), 0));
    await(_repository->settleDebt(501, settlement(200, "cash")));

    EXPECT_DOUBLE_EQ(incoming.openingFloat, 6160);
    EXPECT_DOUBLE_EQ(drawerCash(), 6360);
    const XReportData x = await(_shifts->getXReportLocally(incoming));
    // A figure of 1360 here would mean that the outgoing shift's 1160 had been counted a second
    // time.
    EXPECT_DOUBLE_EQ(x.tabSettlementsCash, 200);
    EXPECT_DOUBLE_EQ(x.expectedCash, 6360);
    const CloseShiftResult closed =
        await(_shifts->closeShiftLocally(QStringLiteral("2025-03-09T22:00:00.000"), Json::object(), 6360));
    ASSERT_TRUE(closed.zReport.has_value());
    EXPECT_NEAR(closed.zReport->cashVariance, 0, 0.005);
}

TEST_F(CustomerRepositoryTest, ACustomerCreatedOfflineIsSettledAndEditedOnlyLocally)
{
    // A queued reply is used up by one request, while one given to setReply stays in force. So the
    // creation fails, and the back end is available again for the calls after it.
    _backend.queueReply("POST", "/customers", serverError());
    const CustomerModel created = await(_repository->createCustomer(newCustomerFields));
    // Despite its name, this call raises what the customer owes, here from 0 to 300. The
    // settlement below brings it back to 0.
    await(_customers.deductCreditBalanceLocally(created.id, 300, created.clientUuid));

    const KhataSettleResult settled = await(_repository->settleDebt(created.id, settlement(300, "card")));
    const CustomerModel edited = await(_repository->updateCustomer(created.id, Json{{"name", "Usman A."}}));

    // The back end does not know the negative id, so no request may carry it. Both calls have to
    // go to the outbox although the back end could be reached.
    EXPECT_TRUE(_backend.requestsTo("POST", "/customers/*/khata/settle").isEmpty());
    EXPECT_TRUE(_backend.requestsTo("PUT", "/customers/*").isEmpty());
    EXPECT_DOUBLE_EQ(settled.newBalance, 0);
    EXPECT_EQ(edited.name, "Usman A.");
    EXPECT_EQ(edited.clientUuid, created.clientUuid);
    const QList<SqlRow> queued = outboxRows();
    ASSERT_EQ(queued.size(), 3);
    // Row 0 is the creation itself. The later rows carry the local id together with the key, and
    // the key is what still identifies the customer once a server id has replaced the local one.
    for (const SqlRow& row : queued.mid(1)) {
        const Json payload = payloadOf(row);
        EXPECT_EQ(payload.at("customer_id"), created.id);
        EXPECT_EQ(payload.at("customer_client_uuid"), created.clientUuid->toStdString());
    }
    EXPECT_EQ(queued[2].value("action_type").toString(), "customer_update");
    // The edited fields come first and the added entries follow. That needs a Json that keeps
    // insertion order, since sorted keys would put customer_id ahead of name.
    EXPECT_EQ(payloadOf(queued[2]).begin().key(), "name");
}

TEST_F(CustomerRepositoryTest, EditAcceptedOnlineUpdatesTheCacheAndQueuesNothing)
{
    cacheImran();
    const Json changes = {{"name", "Imran Qureshi"}, {"telephone", "03001234567"}, {"credit_limit", 8000.0}};

    const CustomerModel edited = await(_repository->updateCustomer(501, changes));

    EXPECT_DOUBLE_EQ(edited.creditLimit, 8000);
    EXPECT_TRUE(edited.isSynced);
    // The request holds just the changed fields, without a key or an offline marker.
    EXPECT_EQ(_backend.requestsTo("PUT", "/customers/501").value(0).body, QByteArray::fromStdString(changes.dump()));
    EXPECT_DOUBLE_EQ(customerRow(501)->value("credit_limit").toDouble(), 8000);
    EXPECT_TRUE(outboxRows().isEmpty());
}

// With no cached row to start from, values come from the changes and otherwise from defaults: an
// empty name and 30 days. The number 1 for tab_enabled has to read as true, and an integer is
// accepted as the credit limit.
TEST_F(CustomerRepositoryTest, EditOfAnUncachedCustomerWhileOfflineIsBuiltFromTheChanges)
{
    _backend.setReply("PUT", "/customers/*", dropped());

    const CustomerModel edited =
        await(_repository->updateCustomer(777, Json{{"telephone", "0300"}, {"tab_enabled", 1}, {"credit_limit", 20}}));

    EXPECT_EQ(edited.id, 777);
    EXPECT_EQ(edited.name, "");
    EXPECT_TRUE(edited.tabEnabled);
    EXPECT_DOUBLE_EQ(edited.creditLimit, 20);
    EXPECT_EQ(edited.paymentTermsDays, 30);
    EXPECT_FALSE(edited.isSynced);
    const QList<SqlRow> queued = outboxRows();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(payloadOf(queued[0]).at("customer_client_uuid"), nullptr);
}

TEST_F(CustomerRepositoryTest, ReadingACustomerFallsBackToTheCacheOrRaisesTheBackEndFailure)
{
    EXPECT_DOUBLE_EQ(await(_repository->getCustomer(501)).currentTabBalance, 1250);

    _backend.setReply("GET", "/customers/*", serverError());
    // 99 differs from the 1250 the back end reported above, so the next read can have come only
    // from the cache.
    await(_customers.cacheCustomers({customer(501, "Imran Qureshi", 99)}));
    EXPECT_DOUBLE_EQ(await(_repository->getCustomer(501)).currentTabBalance, 99);
    // Customer 502 is not cached, so there is nothing to fall back to, and the back end's own 500
    // must be raised instead of an empty customer being returned.
    EXPECT_EQ(test::failureOf(_repository->getCustomer(502)).status(), 500);
}

TEST_F(CustomerRepositoryTest, LedgerComesFromTheBackEndElseFromLocalWork)
{
    const QList<CustomerKhataLedgerEntry> online = await(_repository->getKhataLedger(501));
    ASSERT_EQ(online.size(), 3);
    // The entries arrive with the highest id first, from 78 down to 76.
    EXPECT_EQ(online[0].id, 78);
    EXPECT_EQ(online[2].id, 76);

    _backend.setReply("GET", "/customers/*/khata/ledger", dropped());
    CustomerModel offline = customer(-5, "Walk In", 0);
    offline.clientUuid = QStringLiteral("key-walk-in");
    await(_customers.saveLocalCustomer(offline, false));
    // The sale names its customer by key and has no customer id, so asking for the ledger of -5
    // finds it only if the customer's key is looked up as well.
    insertCreditSale({.clientUuid = "ord_1",
                      .displayOrderId = "#OFFLINE-1-101",
                      .total = 580,
                      .tax = 80,
                      .createdAt = "2025-03-09T09:30:00.000",
                      .customerClientUuid = QStringLiteral("key-walk-in")});
    const QList<CustomerKhataLedgerEntry> local = await(_repository->getKhataLedger(-5));
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local[0].reference, "#OFFLINE-1-101");
    // A customer without local work gets an empty ledger, not an exception, even though the back
    // end gave no answer.
    EXPECT_TRUE(await(_repository->getKhataLedger(502)).isEmpty());
}

TEST_F(CustomerRepositoryTest, ApprovalRequestYieldsTheBackEndsAnswerAndPassesEveryFailure)
{
    const Json approval = await(_repository->requestKhataChargeApproval(501, 3060));

    EXPECT_EQ(approval.at("approval_id"), 314);
    EXPECT_EQ(approval.at("timeout"), 60);
    EXPECT_EQ(approval.at("message"), "Approval prompt sent to 0300 •••• 567");
    // The amount travels as a floating-point number, so the integer 3060 appears as 3060.0 in the
    // body.
    EXPECT_EQ(_backend.requestsTo("POST", "/customers/501/khata/auth/request").value(0).body, "{\"amount\":3060.0}");

    // An approval has no local substitute. The failure for 502 and the dropped connection both
    // have to throw, because a fallback would present an approval that nobody gave.
    EXPECT_THROW(await(_repository->requestKhataChargeApproval(502, 3060)), ApiException);
    _backend.setReply("POST", "/customers/*/khata/auth/request", dropped());
    EXPECT_THROW(await(_repository->requestKhataChargeApproval(501, 3060)), ApiException);
}

// A credit sale, a settlement while the back end is down and a partial refund:
// the cached balance moves by exactly what the offline ledger lists.
TEST_F(CustomerRepositoryTest, HouseCreditBalanceAndOfflineLedgerAgree)
{
    cacheImran();
    _backend.setReply("POST", "/customers/*/khata/settle", dropped());
    _backend.setReply("GET", "/customers/*/khata/ledger", dropped());

    // The order row is written directly, so the balance is moved by a separate call. Traced
    // through, it goes from 1250 to 2410 with the sale, to 1910 with the settlement and to 1678
    // with the refund.
    insertCreditSale({.clientUuid = "ord_1",
                      .serverOrderId = 1001,
                      .displayOrderId = "#1001",
                      .total = 1160,
                      .tax = 160,
                      .createdAt = "2025-03-09T09:30:00.000",
                      .itemsJson = R"([{"price":200,"quantity":5},{"price":500,"quantity":1}])",
                      .customerId = 501});
    await(_customers.deductCreditBalanceLocally(501, 1160));
    await(_repository->settleDebt(501, settlement(500, "cash")));
    // The refund shows up as refunded_qty on the item: one of the five units at 200. With 16
    // percent tax that is 200 + 32 = 232, the amount reverted below.
    exec(QStringLiteral("UPDATE local_orders SET payment_status = 'partially_refunded', items_json = ? "
                        "WHERE client_uuid = 'ord_1'"),
         {R"([{"price":200,"quantity":5,"refunded_qty":1},{"price":500,"quantity":1}])"});
    await(_customers.revertCreditBalanceLocally(501, 232));

    const QList<CustomerKhataLedgerEntry> ledger = await(_repository->getKhataLedger(501));

    ASSERT_EQ(ledger.size(), 3);
    // The start value has to be 0.0, because accumulate takes its running type from it and an int
    // would cut off fractions. Charges add and other entries subtract, which gives 1160 - 500 -
    // 232 = 428.
    const double movement =
        std::accumulate(ledger.begin(), ledger.end(), 0.0, [](double sum, const CustomerKhataLedgerEntry& entry) {
            return entry.isCharge() ? sum + entry.amount : sum - entry.amount;
        });
    EXPECT_NEAR(movement, 1160 - 500 - 232, 1e-9);
    EXPECT_NEAR(balanceOf(501), 1250 + movement, 1e-9);
}

// The parameter is true when the back end's customer list reaches the cache before reconciliation,
// and false when the cache does not hold the server id yet.
class OfflineCustomerSync : public CustomerRepositoryTest, public ::testing::WithParamInterface<bool> { };

// The outbox drain sends the queued creation, learns the server id and
// reconciles; the back end's list may have reached the cache first.
TEST_P(OfflineCustomerSync, ReconcilesTheNewIdAndKeepsTheOfflineCharges)
{
    const bool isListedFirst = GetParam();
    _backend.queueReply("POST", "/customers", serverError());
    const CustomerModel created = await(_repository->createCustomer(newCustomerFields));
    const QString key = *created.clientUuid;
    // The sale is stored under the negative local id, which reconciliation later has to replace.
    insertCreditSale({.clientUuid = "ord_1",
                      .displayOrderId = "#OFFLINE-1-101",
                      .total = 300,
                      .createdAt = "2025-03-09T10:00:00.000",
                      .customerId = created.id,
                      .customerClientUuid = key});
    await(_customers.deductCreditBalanceLocally(created.id, 300, key));

    // Posts the queued payload through the HTTP client in place of the outbox drain. The creation
    // has used up the queued 500, so this request succeeds.
    const Json sent = await(_api->post(QStringLiteral("/customers"), payloadOf(outboxRows().value(0))));
    const qint64 serverId = sent.at("data").at("customer").at("id").get<qint64>();
    // The search caches the server's row beside the local one, so two rows describe the same
    // customer when reconciliation runs.
    if (isListedFirst) {
        ASSERT_EQ(await(_repository->searchCustomers("Usman")).value(0).id, serverId);
    }
    // The key links the two ids. Whether one row has to change its id or two have to be merged,
    // the checks below expect the same outcome.
    await(_customers.reconcileServerCustomerId(key, serverId));

    EXPECT_FALSE(customerRow(created.id).has_value());
    EXPECT_EQ(await(_customers.getCustomerByUuid(key))->id, serverId);
    // The 300 was charged locally and was not part of the creation sent to the back end. Keeping
    // the listed row as it came would lose the charge, and the merge must not add it twice.
    EXPECT_DOUBLE_EQ(balanceOf(serverId), 300);
    // The order has to follow its customer, or it would point at the negative id, whose row is
    // gone.
    EXPECT_EQ(rows(QStringLiteral("SELECT customer_id FROM local_orders")).value(0).value("customer_id").toLongLong(),
              serverId);
}

INSTANTIATE_TEST_SUITE_P(All, OfflineCustomerSync, ::testing::Values(false, true),
                         [](const auto& testCase) { return testCase.param ? "alreadyCached" : "notYetCached"; });

} // namespace
