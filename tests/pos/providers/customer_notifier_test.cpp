/*
 * Drives the customer hub against the fixture's scripted back end and compares the state it
 * publishes, and where it matters the requests it sent. Two tests hold back a reply, let the user
 * move on to something else, then release it, to show that a late answer does not overwrite newer
 * state. The others script a failure or inspect the request log, so replies have to be set and
 * logs emptied before the hub is called.
 */
#include "pos/providers/customer_notifier.h"

#include "pos/providers/register_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Keeps the order of the list, so a comparison of names also checks the sorting and which customer
// comes first.
QStringList namesOf(const QList<CustomerModel>& customers)
{
    QStringList names;
    for (const CustomerModel& customer : customers) {
        names.append(customer.name);
    }
    return names;
}

// As the hub holds a customer it was handed, without a search caching it.
CustomerModel imran()
{
    CustomerModel customer;
    customer.id = 501;
    customer.name = QStringLiteral("Imran Qureshi");
    customer.tabEnabled = true;
    customer.creditLimit = 5000;
    customer.currentTabBalance = 1250;
    return customer;
}

CustomerModel ayesha()
{
    CustomerModel customer;
    customer.id = 502;
    customer.name = QStringLiteral("Ayesha Malik");
    return customer;
}

class CustomerHub : public test::RegisterFixture {
protected:
    // Returns once the request has reached the back end and is held there. Without this wait the
    // test's next step could run before the first request is out, and there would be no overtaking
    // to test. The assertion ends only this helper, not the calling test.
    void waitHeld(const std::shared_ptr<test::ReplyHold>& hold)
    {
        ASSERT_TRUE(test::waitUntil(hold.get(), &test::ReplyHold::requestHeld, [&] { return hold->isHolding(); }));
    }

    CustomerNotifier& _hub = read(customerProvider);
};

TEST_F(CustomerHub, SearchAnsweredAfterALaterSearchChangesNothing)
{
    const auto held = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/customers"));
    // The task is kept and not awaited, as it cannot end before its reply is released.
    QCoro::Task<> first = _hub.searchCustomers(QStringLiteral("Imran"));
    waitHeld(held);

    // Blanks around the term and its small letters must not matter: " ayesha " still finds Ayesha
    // Malik.
    test::await(_hub.searchCustomers(QStringLiteral(" ayesha ")));
    const CustomerState later = _hub.state();
    ASSERT_EQ(namesOf(later.searchResults), QStringList{QStringLiteral("Ayesha Malik")});
    ASSERT_FALSE(later.isSearching);

    held->release();
    test::await(std::move(first));

    // Compares the whole state, so a late answer may touch neither the results nor the busy flag
    // or an error message.
    EXPECT_EQ(_hub.state(), later);
}

TEST_F(CustomerHub, LedgerOfACustomerNoLongerSelectedIsNotShown)
{
    _hub.selectCustomer(imran());
    const auto held = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/customers/501/khata/ledger"));
    QCoro::Task<> imransLedger = _hub.loadLedger(501);
    waitHeld(held);

    _hub.selectCustomer(ayesha());
    // Choosing another customer ends the loading flag at once, although the reply for 501 is still
    // held.
    EXPECT_FALSE(_hub.state().isLoadingLedger);
    held->release();
    test::await(std::move(imransLedger));

    EXPECT_EQ(_hub.state().selectedCustomer->id, 502);
    EXPECT_THAT(_hub.state().activeLedger, ::testing::IsEmpty());
    EXPECT_FALSE(_hub.state().isLoadingLedger);

    // A load for the customer who is selected now runs to its end as well, so the empty ledger
    // above is not merely a load that was never made.
    test::await(_hub.loadLedger(502));
    EXPECT_THAT(_hub.state().activeLedger, ::testing::IsEmpty()); // Ayesha has no house credit
}

TEST_F(CustomerHub, SettlementWhoseCustomerRefreshFailsKeepsTheSettledBalanceAndReloadsTheLedger)
{
    _hub.selectCustomer(imran());
    // Only the refresh of the customer fails; the settlement and the ledger are still answered.
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/customers/501"), {.status = 500});
    // Empties the log, so the list compared below holds only what the settlement sends.
    takeRequestLog();

    KhataSettlePayload payload;
    payload.amount = 490;
    payload.paymentMethod = QStringLiteral("cash");
    payload.taxMode = QStringLiteral("exclusive");
    const std::optional<KhataSettleResult> result = test::await(_hub.settleDebt(501, payload));

    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->isOffline);
    // With the refresh failed, the settlement's own answer is the only source of the new balance.
    // It must replace the 1250 the customer was selected with.
    EXPECT_DOUBLE_EQ(_hub.state().selectedCustomer->currentTabBalance, result->newBalance);
    EXPECT_NE(result->newBalance, imran().currentTabBalance);
    EXPECT_FALSE(_hub.state().isLoading);
    // The money is settled, so a failed refresh is not shown as a failed settlement.
    EXPECT_EQ(_hub.state().errorMessage, std::nullopt);
    // The order matters: the settlement goes first, and the failed refresh in the middle does not
    // stop the ledger from being loaded.
    EXPECT_THAT(takeRequestLog(),
                ::testing::ElementsAre(QStringLiteral("POST /customers/501/khata/settle"),
                                       QStringLiteral("GET /customers/501"),
                                       QStringLiteral("GET /customers/501/khata/ledger")));
    EXPECT_THAT(_hub.state().activeLedger, ::testing::Not(::testing::IsEmpty()));
}

TEST_F(CustomerHub, QuickCustomerSendsTheEmailOnlyWhenNotBlankAndComesFirstSelected)
{
    struct Case {
        const char* telephone;
        const char* email;
        // Absent means the request must not contain the key at all, which is not the same as
        // sending an empty text.
        std::optional<std::string> sent;
    };
    const Case cases[] = {{"03001112223 ", "   ", std::nullopt},
                          {"03001112224 ", " sara@example.com ", "sara@example.com"}};
    // Puts Ayesha into the list first, so there is something the new customers have to come
    // before.
    test::await(_hub.searchCustomers(QStringLiteral("Ayesha")));
    for (const Case& c : cases) {
        // Drops the requests of the previous round, so exactly one creation is counted in each.
        _backend.clearRequests();
        const std::optional<CustomerModel> created =
            test::await(_hub.createQuickCustomer({QStringLiteral(" Sara Khan "), QString::fromUtf8(c.telephone),
                                                  QString::fromUtf8(c.email), true, 2000, 15}));

        ASSERT_TRUE(created.has_value());
        const auto requests = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/customers"));
        ASSERT_EQ(requests.size(), 1);
        const Json body = requests.first().json();
        EXPECT_EQ(body.at("name"), "Sara Khan");
        // Both numbers end in a blank, which must be gone in the request: "03001112223 " is sent
        // as "03001112223".
        EXPECT_EQ(body.at("telephone"), QString::fromUtf8(c.telephone).trimmed().toStdString());
        EXPECT_EQ(body.contains("email"), c.sent.has_value()) << c.email;
        if (c.sent) {
            EXPECT_EQ(body.at("email"), *c.sent);
        }
        EXPECT_EQ(_hub.state().searchResults.first(), *created);
        EXPECT_EQ(_hub.state().selectedCustomer, created);
    }
    // Both new customers were put in front of the earlier result, which is kept and has moved to
    // the end.
    EXPECT_EQ(namesOf(_hub.state().searchResults).last(), QStringLiteral("Ayesha Malik"));
}

TEST_F(CustomerHub, PrefetchFillsOnlyAnEmptyList)
{
    test::await(_hub.prefetchCustomers());
    EXPECT_EQ(namesOf(_hub.state().searchResults),
              (QStringList{QStringLiteral("Imran Qureshi"), QStringLiteral("Ayesha Malik")}));

    test::await(_hub.searchCustomers(QStringLiteral("Imran")));
    // The list holds one match by now, so this second prefetch must leave it alone and not widen
    // it to both customers.
    test::await(_hub.prefetchCustomers());
    EXPECT_EQ(namesOf(_hub.state().searchResults), QStringList{QStringLiteral("Imran Qureshi")});
}

TEST_F(CustomerHub, FailuresEndTheBusyFlagWithTheBackEndsMessage)
{
    _backend.setReply(QStringLiteral("PUT"), QStringLiteral("/customers/501"),
                      {.status = 422, .body = {{"success", false}, {"code", "INVALID"}, {"message", "Phone taken"}}});
    _hub.selectCustomer(imran());

    const auto updated = test::await(_hub.updateCustomerProfile(
        501, {QStringLiteral("Imran Q"), QStringLiteral("03001234567"), std::nullopt, true, 5000, 30}));

    EXPECT_EQ(updated, std::nullopt);
    EXPECT_FALSE(_hub.state().isLoading);
    EXPECT_EQ(_hub.state().errorMessage, QStringLiteral("Phone taken"));
    // The refused edit leaves the selected customer as it was, with the old name and not the
    // "Imran Q" that was sent.
    EXPECT_EQ(_hub.state().selectedCustomer, imran());
}

} // namespace
