#include "support/fake_backend.h"
#include "support/qstring_printer.h"
#include "support_tests/books_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Customers and their house credit in the back end's books.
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
