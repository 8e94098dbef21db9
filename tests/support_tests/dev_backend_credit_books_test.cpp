#include "support/fake_backend.h"
#include "support/qstring_printer.h"
#include "support_tests/books_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// House-credit money in the back end's books: cash taken for a debt counts in
// the till of the shift that took it, and a sale made offline is charged to
// its customer once it syncs, once.
namespace {

using namespace test::books;

class DevBackendCreditBooks : public ::testing::Test, protected BooksClient {
protected:
    DevBackendCreditBooks()
        : BooksClient([this] { return _backend.apiBaseUrl(); })
    {
    }

    // The one result of a batch holding only `sale`.
    Json syncOne(const Json& sale)
    {
        const Json results = syncOrders(Json::array({sale}));
        EXPECT_EQ(results.size(), 1U) << results.dump();
        return results.empty() ? Json::object() : results.at(0);
    }

    // A customer with house credit up to `creditLimit`, made as the drain
    // makes one that was created offline; yields the back end's id for it.
    qint64 newCustomer(double creditLimit)
    {
        const test::HttpResult created = send("POST", "/customers",
                                              Json{{"name", "Usman Ali"},
                                                   {"telephone", "03451234567"},
                                                   {"tab_enabled", true},
                                                   {"credit_limit", creditLimit},
                                                   {"payment_terms_days", 30},
                                                   {"client_uuid", usmanClientUuid},
                                                   {"is_offline", true}},
                                              usmanClientUuid);
        EXPECT_EQ(created.status, 201) << created.body.toStdString();
        return created.json().at("data").at("customer").at("id").get<qint64>();
    }

    // The types of the customer's ledger entries for order `orderId`, newest first.
    std::vector<std::string> entriesOf(qint64 orderId, qint64 customerId = imranId)
    {
        std::vector<std::string> types;
        for (const Json& entry : ledger(customerId)) {
            if (entry.value("order_id", Json()) == orderId) {
                types.push_back(entry.at("type").get<std::string>());
            }
        }
        return types;
    }

    static constexpr const char* usmanClientUuid = "5b0e6c1e-3f7a-4d2b-9c61-0a8f2e4d7b13";
    test::FakeBackend _backend;
};

struct SettlementCase {
    const char* name;
    double amount;
    double taxRate;
    const char* method;
    const char* taxMode;
    QByteArray terminalId; // that takes the payment; the shift is open on terminal 1
    double collected;
    double tax;
    double intoTheTill;
};

void PrintTo(const SettlementCase& settlement, std::ostream* out)
{
    *out << settlement.name;
}

class DebtSettlementInTheTill : public DevBackendCreditBooks, public ::testing::WithParamInterface<SettlementCase> { };

// Part of Imran's debt paid after a cash sale: the settlement is no sale, yet
// the cash it brought is in the drawer the count is measured against, to the
// paisa the register's drawer took.
TEST_P(DebtSettlementInTheTill, CountsInTheSummaryTheXAndTheZOfTheShiftThatTookIt)
{
    const SettlementCase& settlement = GetParam();
    const qint64 shiftId = openShift(5000);
    Json sale = cashSale("pos_cash_1", 1500);
    sale["shift_id"] = shiftId;
    const double cashSales = data("POST", "/orders", sale).at("total");
    const double owedBefore = balance();

    const Json reply =
        data("POST", QStringLiteral("/customers/%1/khata/settle").arg(imranId),
             debtSettlement(settlement.amount, settlement.method, settlement.taxMode, settlement.taxRate), {},
             settlement.terminalId);

    EXPECT_DOUBLE_EQ(reply.at("amount_collected").get<double>(), settlement.collected) << reply.dump();
    EXPECT_DOUBLE_EQ(reply.at("tax_amount").get<double>(), settlement.tax) << reply.dump();
    const double expectedCash = 5000 + cashSales + settlement.intoTheTill;
    const Json summary = currentShift();
    const Json xReport = xReportOf(shiftId);
    const Json zReport =
        data("POST", QStringLiteral("/shifts/%1/close").arg(shiftId), Json{{"counted_cash", expectedCash}})
            .at("z_report");
    for (const Json& figures : {summary, xReport, zReport}) {
        EXPECT_DOUBLE_EQ(figures.at("tab_settlements_cash").get<double>(), settlement.intoTheTill) << figures.dump();
        EXPECT_DOUBLE_EQ(figures.at("cash_sales").get<double>(), cashSales) << figures.dump();
        EXPECT_DOUBLE_EQ(figures.at("expected_cash").get<double>(), expectedCash) << figures.dump();
    }
    EXPECT_DOUBLE_EQ(zReport.at("cash_variance").get<double>(), 0);
    EXPECT_DOUBLE_EQ(balance(), owedBefore - settlement.amount);
    EXPECT_EQ(ledger().at(0).at("type"), "settlement");
}

INSTANTIATE_TEST_SUITE_P(
    Payments, DebtSettlementInTheTill,
    ::testing::Values(SettlementCase{"CashWithTheTaxOnTop", 1000, 16, "cash", "exclusive", "1", 1160, 160, 1160},
                      SettlementCase{"CashWithTheTaxIncluded", 1000, 16, "cash", "inclusive", "1", 1000, 137.93, 1000},
                      SettlementCase{"Card", 1000, 16, "card", "exclusive", "1", 1160, 160, 0},
                      SettlementCase{"CashAtATerminalWithNoShiftOpen", 1000, 16, "cash", "exclusive", "2", 1160, 160,
                                     0},
                      // 150.075 of tax: rounded once, after it is added, as the register's
                      // drawer rounds it.
                      SettlementCase{"CashWithTheTaxOnTopRoundedUpToThePaisa", 1000.50, 15, "cash", "exclusive", "1",
                                     1150.58, 150.08, 1150.58}),
    [](const ::testing::TestParamInfo<SettlementCase>& testCase) { return std::string(testCase.param.name); });

struct ArrivalCase {
    const char* name;
    bool isFirstSynced;  // else sent at once, as a sale that was online
    bool isSecondSynced; // the same sale again
};

void PrintTo(const ArrivalCase& arrival, std::ostream* out)
{
    *out << arrival.name;
}

class SyncedHouseCreditSale : public DevBackendCreditBooks, public ::testing::WithParamInterface<ArrivalCase> {
protected:
    qint64 deliver(const Json& sale, bool isSynced, const char* expectedStatus)
    {
        if (!isSynced) {
            return sell(sale);
        }
        const Json result = syncOne(sale);
        EXPECT_EQ(result.value("status", ""), expectedStatus) << result.dump();
        return result.value("server_order_id", qint64(0));
    }
};

// However often the sale reaches the back end, Imran is charged once, and its
// void gives the charge back once.
TEST_P(SyncedHouseCreditSale, IsChargedOnceAndItsVoidGivesItBackOnce)
{
    const ArrivalCase& arrival = GetParam();
    const double owedBefore = balance();
    const Json sale = offlineSale(houseCreditSale("pos_1741500600000_2"));

    const qint64 orderId = deliver(sale, arrival.isFirstSynced, "synced");
    EXPECT_EQ(deliver(sale, arrival.isSecondSynced, "duplicate"), orderId);

    EXPECT_DOUBLE_EQ(balance(), owedBefore + naansAndKebabTotal);
    EXPECT_EQ(entriesOf(orderId), std::vector<std::string>{"charge"});
    EXPECT_EQ(ledger().at(0).value("staff_name", ""), "Bilal Ahmed");

    voidOrder(orderId);
    voidOrder(orderId);

    EXPECT_DOUBLE_EQ(balance(), owedBefore);
    EXPECT_EQ(entriesOf(orderId), (std::vector<std::string>{"refund_credit", "charge"}));
}

INSTANTIATE_TEST_SUITE_P(Arrivals, SyncedHouseCreditSale,
                         ::testing::Values(ArrivalCase{"SyncedThenResent", true, true},
                                           ArrivalCase{"SyncedThenSentOnline", true, false},
                                           ArrivalCase{"SentOnlineThenSynced", false, true}),
                         [](const ::testing::TestParamInfo<ArrivalCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

// The register voids an order it has not sent yet inside its queued creation.
TEST_F(DevBackendCreditBooks, ASaleVoidedBeforeItSyncedChargesNothing)
{
    const double owedBefore = balance();
    const Json entriesBefore = ledger();
    const Json sale = voidedBeforeSync(offlineSale(houseCreditSale("pos_1741500600000_3")));

    const Json result = syncOne(sale);
    const qint64 orderId = result.value("server_order_id", qint64(0));
    voidOrder(orderId);
    syncOne(sale);

    EXPECT_EQ(result.value("status", ""), "synced");
    EXPECT_EQ(data("GET", QStringLiteral("/orders/%1").arg(orderId)).at("payment_status"), "voided");
    EXPECT_DOUBLE_EQ(balance(), owedBefore);
    EXPECT_EQ(ledger(), entriesBefore);
}

struct ResentVoidedCase {
    const char* name;
    Json sale;
    const char* takings;                    // the summary's figure the sale counted in
    std::vector<std::string> creditEntries; // Imran's ledger entries for it, newest first
};

void PrintTo(const ResentVoidedCase& resent, std::ostream* out)
{
    *out << resent.name;
}

class ResentVoidedSale : public DevBackendCreditBooks, public ::testing::WithParamInterface<ResentVoidedCase> { };

// The sale reached the back end but its reply never reached the register,
// which then voided it inside its queued creation and resent that: the order
// held is voided, once, however often the creation comes again.
TEST_P(ResentVoidedSale, VoidsTheOrderHeldOnceOutOfTheShiftsSalesWithItsCreditGivenBack)
{
    const ResentVoidedCase& resent = GetParam();
    const qint64 shiftId = openShift(5000);
    const double owedBefore = balance();
    Json sale = resent.sale;
    sale["shift_id"] = shiftId;
    const qint64 orderId = sell(sale);
    const Json voided = voidedBeforeSync(offlineSale(sale));

    const Json first = syncOne(voided);
    const Json second = syncOne(voided);

    for (const Json& result : {first, second}) {
        EXPECT_EQ(result.value("status", ""), "duplicate") << result.dump();
        EXPECT_EQ(result.value("server_order_id", qint64(0)), orderId) << result.dump();
    }
    EXPECT_EQ(data("GET", QStringLiteral("/orders/%1").arg(orderId)).at("payment_status"), "voided");
    const Json summary = currentShift();
    EXPECT_DOUBLE_EQ(summary.at(resent.takings).get<double>(), 0) << summary.dump();
    EXPECT_EQ(summary.at("settled_orders_count"), 0) << summary.dump();
    EXPECT_DOUBLE_EQ(summary.at("expected_cash").get<double>(), 5000) << summary.dump();
    const Json report = xReportOf(shiftId);
    EXPECT_EQ(report.at("void_orders_count"), 1) << report.dump();
    EXPECT_DOUBLE_EQ(report.at("void_orders_amount").get<double>(), naansAndKebabTotal) << report.dump();
    EXPECT_DOUBLE_EQ(balance(), owedBefore);
    EXPECT_EQ(entriesOf(orderId), resent.creditEntries);
}

INSTANTIATE_TEST_SUITE_P(
    Sales, ResentVoidedSale,
    ::testing::Values(ResentVoidedCase{"Cash", cashSale("pos_1741500600000_7", 1500), "cash_sales", {}},
                      ResentVoidedCase{"HouseCredit",
                                       houseCreditSale("pos_1741500600000_8"),
                                       "khata_sales",
                                       {"refund_credit", "charge"}}),
    [](const ::testing::TestParamInfo<ResentVoidedCase>& testCase) { return std::string(testCase.param.name); });

// Sold offline to a customer made offline: the sale still carries the
// customer's temporary id, and the server's id the register patched in.
TEST_F(DevBackendCreditBooks, ASaleToACustomerCreatedOfflineIsChargedToTheCustomerItsPatchedIdNames)
{
    const qint64 usmanId = newCustomer(5000);
    const double imranOwes = balance();
    Json sale = offlineSale(houseCreditSale("pos_1741500600000_4"));
    sale["customer"] =
        Json{{"id", -1741500000000}, {"customer_id", usmanId}, {"name", "Usman Ali"}, {"client_uuid", usmanClientUuid}};

    const qint64 orderId = syncOne(sale).value("server_order_id", qint64(0));

    EXPECT_DOUBLE_EQ(balance(usmanId), naansAndKebabTotal);
    EXPECT_EQ(entriesOf(orderId, usmanId), std::vector<std::string>{"charge"});
    EXPECT_DOUBLE_EQ(balance(), imranOwes);

    voidOrder(orderId);
    EXPECT_DOUBLE_EQ(balance(usmanId), 0);
}

struct OfflineSaleCase {
    const char* name;
    double creditLimit;
    Json cart;
    double total; // 16 % on top
};

void PrintTo(const OfflineSaleCase& sale, std::ostream* out)
{
    *out << sale.name;
}

class OfflineHouseCreditSale : public DevBackendCreditBooks, public ::testing::WithParamInterface<OfflineSaleCase> { };

// Online such a sale waits for the customer's approval or a manager; offline
// it was made already, and the back end takes it as made.
TEST_P(OfflineHouseCreditSale, IsSyncedAndChargedNeverRefused)
{
    const OfflineSaleCase& offline = GetParam();
    const qint64 customerId = newCustomer(offline.creditLimit);
    Json sale = offlineSale(houseCreditSale("pos_1741500600000_5"));
    sale["cart"] = offline.cart;
    sale["payments"] = Json::array({Json{{"method", "khata"}, {"amount", offline.total}}});
    sale["customer"] = Json{{"id", customerId}, {"customer_id", customerId}, {"name", "Usman Ali"}};

    const Json result = syncOne(sale);

    EXPECT_EQ(result.value("status", ""), "synced") << result.dump();
    EXPECT_DOUBLE_EQ(balance(customerId), offline.total);
    const Json charge = ledger(customerId).at(0);
    EXPECT_EQ(charge.at("type"), "charge");
    EXPECT_EQ(charge.at("order_id"), result.value("server_order_id", Json()));
    EXPECT_DOUBLE_EQ(charge.at("amount").get<double>(), offline.total);
}

INSTANTIATE_TEST_SUITE_P(
    Sales, OfflineHouseCreditSale,
    ::testing::Values(
        OfflineSaleCase{"FromTheApprovalThreshold", 5000,
                        Json::array({Json{{"line_id", "101_1"},
                                          {"menu_id", 101},
                                          {"name", "Chicken Karahi"},
                                          {"price", 1450.0},
                                          {"quantity", 2}}}),
                        3364},
        OfflineSaleCase{
            "PastTheCreditLimit", 100,
            Json::array({Json{
                {"line_id", "401_1"}, {"menu_id", 401}, {"name", "Mint Lemonade"}, {"price", 350.0}, {"quantity", 1}}}),
            406}),
    [](const ::testing::TestParamInfo<OfflineSaleCase>& testCase) { return std::string(testCase.param.name); });

struct SearchCase {
    const char* name;
    const char* typed;
    std::vector<qint64> found;
};

void PrintTo(const SearchCase& search, std::ostream* out)
{
    *out << search.name;
}

class CustomerSearch : public DevBackendCreditBooks, public ::testing::WithParamInterface<SearchCase> { };

TEST_P(CustomerSearch, FindsATelephoneByItsDigitsOrAsTheHubShowsIt)
{
    const Json customers =
        data("GET", QStringLiteral("/customers?q=%1").arg(QLatin1String(GetParam().typed))).at("customers");
    std::vector<qint64> found;
    for (const Json& customer : customers) {
        found.push_back(customer.at("id").get<qint64>());
    }

    EXPECT_EQ(found, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Telephones, CustomerSearch,
                         ::testing::Values(SearchCase{"Digits", "03001234567", {imranId}},
                                           SearchCase{"AsTheHubShowsIt", "0300-1234567", {imranId}},
                                           SearchCase{"AnotherCustomerAsTheHubShowsIt", "0321-4567890", {502}}),
                         [](const ::testing::TestParamInfo<SearchCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

} // namespace
