#include "support/fake_backend.h"
#include "support/qstring_printer.h"
#include "support_tests/books_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Customers and their house credit in the back end's books: cash taken for a
// debt counts in the till of the shift that took it.
namespace {

using namespace test::books;

class DevBackendCreditBooks : public ::testing::Test, protected BooksClient {
protected:
    DevBackendCreditBooks()
        : BooksClient([this] { return _backend.apiBaseUrl(); })
    {
    }

    test::FakeBackend _backend;
};

struct SettlementCase {
    const char* name;
    const char* method;
    const char* taxMode;
    QByteArray terminalId; // that takes the payment; the shift is open on terminal 1
    double intoTheTill;
};

void PrintTo(const SettlementCase& settlement, std::ostream* out)
{
    *out << settlement.name;
}

class DebtSettlementInTheTill : public DevBackendCreditBooks, public ::testing::WithParamInterface<SettlementCase> { };

// Rs. 1,000 of Imran's debt paid after a cash sale: the settlement is no sale,
// yet the cash it brought is in the drawer the count is measured against.
TEST_P(DebtSettlementInTheTill, CountsInTheSummaryTheXAndTheZOfTheShiftThatTookIt)
{
    const SettlementCase& settlement = GetParam();
    const qint64 shiftId = openShift(5000);
    Json sale = cashSale("pos_cash_1", 1500);
    sale["shift_id"] = shiftId;
    const double cashSales = data("POST", "/orders", sale).at("total");
    const double owedBefore = balance();

    data("POST", QStringLiteral("/customers/%1/khata/settle").arg(imranId),
         debtSettlement(1000, settlement.method, settlement.taxMode), {}, settlement.terminalId);

    const double expectedCash = 5000 + cashSales + settlement.intoTheTill;
    const Json summary = data("GET", "/shifts/current").at("shift");
    const Json xReport =
        data("GET", QStringLiteral("/shifts/%1/x-report?manager_pin=%2").arg(shiftId).arg(QLatin1String(sanaPin)))
            .at("x_report");
    const Json zReport =
        data("POST", QStringLiteral("/shifts/%1/close").arg(shiftId), Json{{"counted_cash", expectedCash}})
            .at("z_report");
    for (const Json& figures : {summary, xReport, zReport}) {
        EXPECT_DOUBLE_EQ(figures.at("tab_settlements_cash").get<double>(), settlement.intoTheTill) << figures.dump();
        EXPECT_DOUBLE_EQ(figures.at("cash_sales").get<double>(), cashSales) << figures.dump();
        EXPECT_DOUBLE_EQ(figures.at("expected_cash").get<double>(), expectedCash) << figures.dump();
    }
    EXPECT_DOUBLE_EQ(zReport.at("cash_variance").get<double>(), 0);
    EXPECT_DOUBLE_EQ(balance(), owedBefore - 1000);
    EXPECT_EQ(ledger().at(0).at("type"), "settlement");
}

INSTANTIATE_TEST_SUITE_P(
    Payments, DebtSettlementInTheTill,
    ::testing::Values(SettlementCase{"CashWithTheTaxOnTop", "cash", "exclusive", "1", 1160},
                      SettlementCase{"CashWithTheTaxIncluded", "cash", "inclusive", "1", 1000},
                      SettlementCase{"Card", "card", "exclusive", "1", 0},
                      SettlementCase{"CashAtATerminalWithNoShiftOpen", "cash", "exclusive", "2", 0}),
    [](const ::testing::TestParamInfo<SettlementCase>& testCase) { return std::string(testCase.param.name); });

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
