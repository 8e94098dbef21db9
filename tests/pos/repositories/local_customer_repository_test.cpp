/*
 * Tests how cached customers, their credit and their ledger behave while sales are made offline. A
 * customer is held in cached_customers both as columns and as a JSON record in data_json, and
 * several tests check that the two move together. Customers created offline carry a negative id
 * and a client key until reconcileServerCustomerId moves or merges them into the server id, along
 * with their orders. Ledger entries are worked out from credit sales and queued outbox rows, with
 * refunds derived from the order lines.
 */
#include "pos/repositories/local_customer_repository.h"

#include "pos/repositories/customer_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

using test::await;

class LocalCustomerRepositoryTest : public test::CustomerStoreFixture {
protected:
    void cache(const QList<CustomerModel>& customers) { await(_customers.cacheCustomers(customers)); }

    // Reads the column, not data_json. The row must exist, because the optional is dereferenced
    // unchecked.
    double balanceColumn(qint64 id) { return customerRow(id)->value(QStringLiteral("current_balance")).toDouble(); }

    QStringList names(const QList<CustomerModel>& customers)
    {
        QStringList list;
        for (const CustomerModel& customer : customers) {
            list << customer.name;
        }
        return list;
    }
};

TEST_F(LocalCustomerRepositoryTest, CreditMovesTheBalanceAndItsFiguresWithoutClamping)
{
    // The balance is what the customer owes, so deducting credit raises it: 1200 + 500 = 1700,
    // which leaves 5000 - 1700 = 3300 available. Taking back 2000 goes through zero to -300 and
    // lifts the available credit above the limit, to 5300. Column and stored record have to agree
    // after both calls.
    cache({customer(501, "Imran Qureshi", 1200)});

    await(_customers.deductCreditBalanceLocally(501, 500));
    EXPECT_DOUBLE_EQ(balanceColumn(501), 1700);
    EXPECT_EQ(dataJson(501).at("current_tab_balance"), 1700.0);
    EXPECT_EQ(dataJson(501).at("available_credit"), 3300.0);

    await(_customers.revertCreditBalanceLocally(501, 2000));
    EXPECT_DOUBLE_EQ(balanceColumn(501), -300);
    EXPECT_EQ(dataJson(501).at("current_tab_balance"), -300.0);
    EXPECT_EQ(dataJson(501).at("available_credit"), 5300.0);
    EXPECT_DOUBLE_EQ(await(_customers.getCustomerById(501))->currentTabBalance, -300);
}

TEST_F(LocalCustomerRepositoryTest, ReadsTakeTheBalanceFromTheColumnNotFromTheStoredRecord)
{
    cache({customer(501, "Imran Qureshi", 1200)});
    // Changes the column alone, so data_json still says 1200. Both the lookup by id and the search
    // must give 75.
    exec(QStringLiteral("UPDATE cached_customers SET current_balance = 75 WHERE id = 501"));

    EXPECT_DOUBLE_EQ(await(_customers.getCustomerById(501))->currentTabBalance, 75);
    EXPECT_DOUBLE_EQ(await(_customers.searchCachedCustomers("Imran")).value(0).currentTabBalance, 75);
}

// One way of naming the customer in a charge of 250. Both balances are expected, so a charge that
// lands on the wrong row, or on both, is caught.
struct ChargeCase {
    const char* name;
    std::optional<qint64> id;
    std::optional<QString> clientUuid;
    double expectedOffline; // balance of the customer created offline afterwards
    double expectedServer;  // balance of the back end's customer 501 afterwards
};

void PrintTo(const ChargeCase& chargeCase, std::ostream* out)
{
    *out << chargeCase.name;
}

class ChargeLookup : public LocalCustomerRepositoryTest, public ::testing::WithParamInterface<ChargeCase> { };

// Id 0 never matches a row, so a customer known only by its key is found by it.
TEST_P(ChargeLookup, FindsTheCustomerByANonZeroIdOrElseByItsKey)
{
    const ChargeCase& charge = GetParam();
    cache({customer(501, "Imran Qureshi", 0)});
    CustomerModel offline = customer(-1741500000000, "Walk In", 0);
    offline.clientUuid = QStringLiteral("key-offline");
    await(_customers.saveLocalCustomer(offline, false));

    await(_customers.deductCreditBalanceLocally(charge.id, 250, charge.clientUuid));

    EXPECT_DOUBLE_EQ(balanceColumn(-1741500000000), charge.expectedOffline);
    EXPECT_DOUBLE_EQ(balanceColumn(501), charge.expectedServer);
}

// With id 0 or none the key decides, and without a key nothing is charged. A negative id is not
// zero, so it still finds its row. An id that finds a row wins: 501 is charged although
// "unknown-key" belongs to neither customer.
INSTANTIATE_TEST_SUITE_P(
    All, ChargeLookup,
    ::testing::Values(ChargeCase{"zeroIdWithoutKeyChangesNothing", 0, std::nullopt, 0, 0},
                      ChargeCase{"absentIdWithoutKeyChangesNothing", std::nullopt, std::nullopt, 0, 0},
                      ChargeCase{"negativeIdFindsTheOfflineCustomer", -1741500000000, std::nullopt, 250, 0},
                      ChargeCase{"zeroIdFindsByKey", 0, QStringLiteral("key-offline"), 250, 0},
                      ChargeCase{"absentIdFindsByKey", std::nullopt, QStringLiteral("key-offline"), 250, 0},
                      ChargeCase{"serverIdWins", 501, QStringLiteral("unknown-key"), 0, 250}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(LocalCustomerRepositoryTest, AnEmptyKeyFindsNoCustomer)
{
    CustomerModel echoed = customer(7, "Blank Key", 100);
    echoed.clientUuid = QStringLiteral("");
    await(_customers.saveLocalCustomer(echoed, true));

    // Id 0 matches no row, so the blank key is the one thing that could lead to customer 7, whose
    // own key is blank as well. Two blank keys must not count as a match.
    await(_customers.deductCreditBalanceLocally(0, 50, QStringLiteral("")));

    EXPECT_DOUBLE_EQ(balanceColumn(7), 100);
}

TEST_F(LocalCustomerRepositoryTest, SearchMatchesNameOrTelephoneInNameOrderWithTheTypedWildcardsOnly)
{
    cache({customer(1, "Zara Khan", 0, 0, "03001112222"), customer(2, "Ali Raza", 0, 0, "03214445555"),
           customer(3, "Bilal 100% Pure", 0, 0, "03330000000"), customer(4, "Imran Qureshi", 0, 0, "03001234567")});

    // The text is trimmed before matching, and 0300 is found in the telephone numbers of customers
    // 1 and 4.
    EXPECT_EQ(names(await(_customers.searchCachedCustomers("  0300 "))), QStringList({"Imran Qureshi", "Zara Khan"}));
    EXPECT_EQ(names(await(_customers.searchCachedCustomers("raza"))), QStringList({"Ali Raza"}));
    // "%" and "_" typed by the cashier act as wildcards, as they always have.
    EXPECT_EQ(names(await(_customers.searchCachedCustomers("a_i"))), QStringList({"Ali Raza"}));
    EXPECT_EQ(names(await(_customers.searchCachedCustomers("%"))).size(), 4);
    // Anything else in the text is data, never SQL.
    EXPECT_TRUE(await(_customers.searchCachedCustomers("' OR 1=1 --")).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) AS n FROM cached_customers")).value(0).value("n").toInt(), 4);
}

TEST_F(LocalCustomerRepositoryTest, BlankSearchListsThirtyLargestDebtorsThenMostRecentThenByName)
{
    QList<CustomerModel> many;
    for (int index = 0; index < 40; ++index) {
        many << customer(100 + index, QStringLiteral("Customer %1").arg(index, 2, 10, QLatin1Char('0')), index);
    }
    cache(many);
    _clock.advanceMs(1000);
    cache({customer(900, "Zed Later", 39), customer(901, "Able Later", 39)});

    const QList<CustomerModel> found = await(_customers.searchCachedCustomers("   "));

    // The two later customers tie with Customer 39 at a balance of 39: the newer updated_at puts
    // them first, and the name puts Able before Zed. They take two of the 30 places, so 28 remain,
    // for Customer 39 down to Customer 12.
    ASSERT_EQ(found.size(), 30);
    EXPECT_EQ(names(found.mid(0, 4)), QStringList({"Able Later", "Zed Later", "Customer 39", "Customer 38"}));
    EXPECT_EQ(found.last().name, "Customer 12");
}

TEST_F(LocalCustomerRepositoryTest, CachingABackEndListReplacesAReconciledRowAndForgetsItsKey)
{
    CustomerModel offline = customer(-1741500000000, "Usman Ali", 300);
    offline.clientUuid = QStringLiteral("key-usman");
    await(_customers.saveLocalCustomer(offline, false));
    // From here the row has id 503 and holds key-usman in client_uuid. The back-end list then
    // replaces it under the same id.
    await(_customers.reconcileServerCustomerId("key-usman", 503));

    CustomerModel fromServer = customer(503, "Usman Ali", 300);
    fromServer.clientUuid = QStringLiteral("key-echoed");
    cache({fromServer});

    // The key in a back-end record stays in data_json and does not reach the client_uuid column,
    // which is left NULL. The offline key went with the old row, so the lookup by key finds
    // nobody.
    const SqlRow row = *customerRow(503);
    EXPECT_TRUE(row.value("client_uuid").isNull());
    EXPECT_EQ(row.value("is_synced").toInt(), 1);
    EXPECT_EQ(dataJson(503).at("client_uuid"), "key-echoed");
    EXPECT_FALSE(await(_customers.getCustomerByUuid("key-usman")).has_value());
}

TEST_F(LocalCustomerRepositoryTest, ProfileEditRewritesColumnsAndCreditAndMarksTheRowUnsynced)
{
    cache({customer(501, "Imran Qureshi", 1000, 5000, "03001234567")});

    // telephone in the edit goes to the phone column. The new limit of 8000 less the 1000 owed
    // gives 7000 available; the balance itself is not touched.
    const auto edited = await(_customers.updateLocalCustomerProfile(
        501, Json{{"name", "Imran Q."}, {"telephone", "03009999999"}, {"credit_limit", 8000}, {"tab_enabled", 0}}));

    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->name, "Imran Q.");
    EXPECT_DOUBLE_EQ(edited->currentTabBalance, 1000);
    const SqlRow row = *customerRow(501);
    EXPECT_EQ(row.value("name").toString(), "Imran Q.");
    EXPECT_EQ(row.value("phone").toString(), "03009999999");
    EXPECT_DOUBLE_EQ(row.value("credit_limit").toDouble(), 8000);
    EXPECT_EQ(row.value("tab_enabled").toInt(), 0);
    EXPECT_EQ(row.value("is_synced").toInt(), 0);
    EXPECT_EQ(dataJson(501).at("available_credit"), 7000.0);

    // A field left out of the edit keeps its value: changing the email leaves the limit of 8000
    // from the edit before.
    await(_customers.updateLocalCustomerProfile(501, Json{{"email", "imran@example.com"}}));
    EXPECT_DOUBLE_EQ(customerRow(501)->value("credit_limit").toDouble(), 8000);
    EXPECT_EQ(dataJson(501).at("email"), "imran@example.com");

    EXPECT_FALSE(await(_customers.updateLocalCustomerProfile(777, Json{{"name", "Nobody"}})).has_value());
    EXPECT_FALSE(customerRow(777).has_value());
}

TEST_F(LocalCustomerRepositoryTest, ABrokenStoredRecordFailsTheCallAndChangesNothing)
{
    cache({customer(501, "Imran Qureshi", 1200)});
    // This is valid JSON but not an object, so it parses and still cannot serve as a customer
    // record. The charge must leave the column alone when it cannot update the record, or the two
    // would drift apart.
    exec(QStringLiteral("UPDATE cached_customers SET data_json = '[1,2]' WHERE id = 501"));

    EXPECT_ANY_THROW(await(_customers.getCustomerById(501)));
    EXPECT_ANY_THROW(await(_customers.deductCreditBalanceLocally(501, 500)));
    EXPECT_DOUBLE_EQ(balanceColumn(501), 1200);
}

class Reconciliation : public LocalCustomerRepositoryTest {
protected:
    void SetUp() override
    {
        // Builds a customer made offline, 300 charged to it by key, and the credit sale for that
        // amount. The order names the customer by both the temporary id and the key, so the tests
        // can see whether its id is rewritten.
        CustomerModel offline = customer(-1741500000000, "Usman Ali", 0);
        offline.clientUuid = QStringLiteral("key-usman");
        await(_customers.saveLocalCustomer(offline, false));
        await(_customers.deductCreditBalanceLocally(std::nullopt, 300, QStringLiteral("key-usman")));
        insertCreditSale({.clientUuid = "ord_1",
                          .displayOrderId = "#OFFLINE-1-101",
                          .total = 300,
                          .createdAt = "2025-03-09T09:30:00.000",
                          .customerId = -1741500000000,
                          .customerClientUuid = QStringLiteral("key-usman")});
    }

    qint64 orderCustomerId()
    {
        return rows(QStringLiteral("SELECT customer_id FROM local_orders WHERE client_uuid = 'ord_1'"))
            .value(0)
            .value("customer_id")
            .toLongLong();
    }
};

TEST_F(Reconciliation, MovesTheOfflineCustomerAndItsOrdersToTheServerId)
{
    // 503 is not cached yet, so the customer's row moves to the new id. data_json holds the id
    // twice, as id and customer_id, and both must change. The key stays on the row, so a caller
    // that knows the customer by key-usman still finds it.
    await(_customers.reconcileServerCustomerId("key-usman", 503));

    EXPECT_FALSE(customerRow(-1741500000000).has_value());
    const SqlRow row = *customerRow(503);
    EXPECT_EQ(row.value("client_uuid").toString(), "key-usman");
    EXPECT_EQ(row.value("is_synced").toInt(), 1);
    EXPECT_DOUBLE_EQ(row.value("current_balance").toDouble(), 300);
    const Json data = dataJson(503);
    EXPECT_EQ(data.at("id"), 503);
    EXPECT_EQ(data.at("customer_id"), 503);
    EXPECT_EQ(data.at("client_uuid"), "key-usman");
    EXPECT_EQ(data.at("is_synced"), true);
    EXPECT_EQ(orderCustomerId(), 503);
    EXPECT_EQ(await(_customers.getCustomerByUuid("key-usman"))->id, 503);
}

TEST_F(Reconciliation, MergesIntoTheServerCustomerAlreadyCachedKeepingWhatIsOwed)
{
    // Here 503 already exists and owes 1250, so the offline row is folded into it: 1250 + 300 =
    // 1550, and 5000 - 1550 = 3450 remains available. The server row takes over the key and the
    // order. The offline row has to go, or the 300 would be held twice.
    cache({customer(503, "Usman Ali", 1250, 5000)});

    await(_customers.reconcileServerCustomerId("key-usman", 503));

    EXPECT_FALSE(customerRow(-1741500000000).has_value());
    const SqlRow row = *customerRow(503);
    EXPECT_DOUBLE_EQ(row.value("current_balance").toDouble(), 1550);
    EXPECT_EQ(row.value("client_uuid").toString(), "key-usman");
    EXPECT_EQ(dataJson(503).at("current_tab_balance"), 1550.0);
    EXPECT_EQ(dataJson(503).at("available_credit"), 3450.0);
    EXPECT_EQ(orderCustomerId(), 503);
    EXPECT_EQ(await(_customers.getCustomerByUuid("key-usman"))->id, 503);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) AS n FROM cached_customers")).value(0).value("n").toInt(), 1);
}

TEST_F(Reconciliation, AnUnknownKeyChangesNothing)
{
    // No row holds this key, so the call must neither move the offline customer nor create a row
    // for 503.
    await(_customers.reconcileServerCustomerId("key-unknown", 503));

    EXPECT_TRUE(customerRow(-1741500000000).has_value());
    EXPECT_FALSE(customerRow(503).has_value());
    EXPECT_EQ(orderCustomerId(), -1741500000000);
}

class OfflineLedger : public LocalCustomerRepositoryTest {
protected:
    QList<CustomerKhataLedgerEntry> ledger(qint64 id, std::optional<QString> key = std::nullopt)
    {
        return await(_customers.getLocalKhataLedgerEntries(id, key));
    }
};

TEST_F(OfflineLedger, ChargesCarryTheirPartialRefundsWithTheirShareOfTax)
{
    // Two of the three pieces at 200 came back, which is 400 of the 1000 before tax. Their share
    // of the tax is 150 * 400 / 1000 = 60, so the refund is 460. The second line has no
    // refunded_qty and counts as not returned.
    insertCreditSale({.clientUuid = "ord_1",
                      .serverOrderId = 1004,
                      .displayOrderId = "#1004",
                      .total = 1150,
                      .tax = 150,
                      .paymentStatus = "partially_refunded",
                      .createdAt = "2025-03-09T09:30:00.000",
                      .itemsJson = R"([{"price":200,"quantity":3,"refunded_qty":2},{"price":400,"quantity":1}])",
                      .customerId = 501});

    const QList<CustomerKhataLedgerEntry> entries = ledger(501);

    ASSERT_EQ(entries.size(), 2);
    // Entries come newest first, and the refund is dated one second after its charge, which puts
    // it ahead.
    const CustomerKhataLedgerEntry& refund = entries[0];
    const CustomerKhataLedgerEntry& charge = entries[1];
    EXPECT_EQ(charge.type, "charge");
    EXPECT_EQ(charge.id, 1004);
    EXPECT_DOUBLE_EQ(charge.amount, 1150);
    EXPECT_DOUBLE_EQ(charge.baseAmount, 1000);
    EXPECT_DOUBLE_EQ(charge.taxAmount, 150);
    EXPECT_EQ(charge.orderId, 1004);
    EXPECT_EQ(charge.reference, "#1004");
    EXPECT_EQ(charge.notes, "POS Sale (Offline Cached)");
    EXPECT_EQ(charge.createdAt, QDateTime(QDate(2025, 3, 9), QTime(9, 30)));
    EXPECT_EQ(refund.type, "refund_credit");
    EXPECT_DOUBLE_EQ(refund.amount, 460);
    EXPECT_DOUBLE_EQ(refund.taxAmount, 0);
    EXPECT_EQ(refund.reference, "REF-#1004");
    EXPECT_EQ(refund.notes, "Order Refund (Offline Cached)");
    EXPECT_EQ(refund.createdAt, charge.createdAt.addSecs(1));
}

struct RefundCase {
    const char* name;
    QString paymentStatus;
    QString itemsJson;
    std::optional<double> expectedRefund;
};

void PrintTo(const RefundCase& refundCase, std::ostream* out)
{
    *out << refundCase.name;
}

class RefundEntries : public OfflineLedger, public ::testing::WithParamInterface<RefundCase> { };

TEST_P(RefundEntries, FollowTheStatusAndTheRecordedQuantities)
{
    const RefundCase& refund = GetParam();
    insertCreditSale({.clientUuid = "ord_1",
                      .displayOrderId = "#OFFLINE-1-101",
                      .total = 1150,
                      .tax = 150,
                      .paymentStatus = refund.paymentStatus,
                      .createdAt = "2025-03-09T09:30:00.000",
                      .itemsJson = refund.itemsJson,
                      .customerId = 501});

    const QList<CustomerKhataLedgerEntry> entries = ledger(501);

    // Without a server order id the charge takes its id from the creation time in milliseconds,
    // negated, and the refund takes the next lower number, so the two entries of one order have
    // different ids.
    const qint64 chargeId = -QDateTime(QDate(2025, 3, 9), QTime(9, 30)).toMSecsSinceEpoch();
    EXPECT_EQ(entries.last().id, chargeId);
    EXPECT_FALSE(entries.last().orderId.has_value());
    if (!refund.expectedRefund) {
        EXPECT_EQ(entries.size(), 1);
        return;
    }
    ASSERT_EQ(entries.size(), 2);
    EXPECT_DOUBLE_EQ(entries[0].amount, *refund.expectedRefund);
    EXPECT_EQ(entries[0].id, chargeId - 1);
    EXPECT_EQ(entries[0].reference, "REF-#OFFLINE-1-101");
}

// The status decides first: paid gives no refund whatever the quantities say, and refunded without
// usable quantities gives back the full 1150. Partially refunded needs readable lines, otherwise
// there is no refund entry. In the capped case the returned line alone is worth 2000, more than
// the order, so the refund stops at 1150.
INSTANTIATE_TEST_SUITE_P(
    All, RefundEntries,
    ::testing::Values(RefundCase{"refundedWithoutQuantitiesIsWhole", "refunded", "[]", 1150.0},
                      RefundCase{"refundedWithBrokenLinesIsWhole", "refunded", "not json", 1150.0},
                      RefundCase{"partialWithBrokenLinesHasNoRefund", "partially_refunded", "not json", std::nullopt},
                      RefundCase{"partialIsCappedAtTheTotal", "partially_refunded",
                                 R"([{"price":2000,"refunded_qty":1}])", 1150.0},
                      RefundCase{"paidHasNoRefund", "paid", R"([{"price":200,"refunded_qty":2}])", std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(OfflineLedger, QueuedSettlementsBelongByIdOrByKeyAndCanceledOnesAreLeftOut)
{
    // s1 matches by id and s2 by key alone, as its id is -5; being synced does not leave it out.
    // s3 is canceled, s4 is unreadable and is skipped without failing the call, s5 belongs to
    // customer 502 and s6 is another kind of operation.
    insertOutboxRow("s1", "khata_settle", R"({"amount":400,"payment_method":"card","customer_id":501})",
                    "2025-03-09T10:00:00.000");
    insertOutboxRow("s2", "khata_settle", R"({"amount":250,"customer_id":-5,"customer_client_uuid":"key-501"})",
                    "2025-03-09T11:00:00.000", "synced");
    insertOutboxRow("s3", "khata_settle", R"({"amount":999,"customer_id":501})", "2025-03-09T12:00:00.000", "canceled");
    insertOutboxRow("s4", "khata_settle", "{broken", "2025-03-09T12:30:00.000");
    insertOutboxRow("s5", "khata_settle", R"({"amount":77,"customer_id":502})", "2025-03-09T13:00:00.000");
    insertOutboxRow("s6", "cash_drop", R"({"amount":50,"customer_id":501})", "2025-03-09T13:30:00.000");

    const QList<CustomerKhataLedgerEntry> withKey = ledger(501, QStringLiteral("key-501"));
    ASSERT_EQ(withKey.size(), 2);
    // The later settlement comes first. SETTLE-2 takes its number from the outbox row, the second
    // one inserted. s2 names no payment method, so it counts as cash.
    EXPECT_EQ(withKey[0].reference, "SETTLE-2");
    EXPECT_EQ(withKey[0].id, 2);
    EXPECT_DOUBLE_EQ(withKey[0].amount, 250);
    EXPECT_EQ(withKey[0].paymentMethod, "cash");
    EXPECT_EQ(withKey[0].notes, "Debt Settlement (Outbox)");
    EXPECT_EQ(withKey[1].type, "settlement");
    EXPECT_EQ(withKey[1].paymentMethod, "card");
    EXPECT_EQ(withKey[1].createdAt, QDateTime(QDate(2025, 3, 9), QTime(10, 0)));

    // Without the key just s1 is left, which shows that s2 was found through the key.
    EXPECT_EQ(ledger(501).size(), 1);
}

} // namespace
