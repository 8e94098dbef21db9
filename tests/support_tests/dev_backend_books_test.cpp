/*
 * Checks that the development back end keeps its books across restarts when given a state file,
 * starts afresh without one, and refuses a file it cannot read. The fixture runs the back end as a
 * separate process and is itself a books client, so the tests call sales and reports directly. A
 * restart test makes its entries, notes the answers, starts again on the same file and compares. A
 * start must come before the first call, since the client takes its address from the running
 * process.
 */
#include "support/hang_timeout.h"
#include "support/kestro_pos_process.h"
#include "support/qstring_printer.h"
#include "support_tests/books_client.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace test::books;

const QString booksBackendPath = QStringLiteral(DEV_BACKEND_PATH);

// The development back end in its own process, driven over HTTP as the
// register drives it.
class DevBackendBooksTest : public ::testing::Test, protected BooksClient {
protected:
    DevBackendBooksTest()
        : BooksClient([this] { return _backend->apiBaseUrl(); })
    {
    }

    void start(const QStringList& arguments = {})
    {
        // The old process has to be gone before the new one starts. Assignment alone would build
        // the new one first, and both would run at once on the same state file.
        _backend.reset();
        _backend = std::make_unique<test::DevBackendProcess>(booksBackendPath, arguments);
    }
    QString statePath() const { return _folder.filePath(QStringLiteral("dev_backend_state.json")); }
    void startKeepingBooks() { start({QStringLiteral("--state"), statePath()}); }

    QTemporaryDir _folder;
    // Declared after _folder so that the process is destroyed before the folder holding its state
    // file.
    std::unique_ptr<test::DevBackendProcess> _backend;
};

TEST_F(DevBackendBooksTest, RestartedWithItsStateFileItGoesOnWhereItStopped)
{
    startKeepingBooks();
    const qint64 shiftId = openShift(5000);
    const qint64 cashOrder = sell(cashSale("pos_cash_3", 1500));
    const qint64 creditOrder = sell(houseCreditSale("pos_4_2"));
    voidOrder(creditOrder);
    // Read after the void, so the comparison below covers a charge and its reversal, not just a
    // sale.
    const double owed = balance();
    const Json entries = ledger();
    const Json detail = data("GET", QStringLiteral("/orders/%1").arg(cashOrder));
    const Json tikka{
        {"line_id", "202_3"}, {"menu_id", 202}, {"name", "Chicken Tikka"}, {"price", 650.0}, {"quantity", 1}};
    const qint64 tikkaOrder = sell(cashSale("pos_cash_4", 1000, Json::array({tikka})));
    // Confirms the stock before the restart, so that the same check afterwards shows it was kept
    // and not reset.
    ASSERT_EQ(stockOf(202), 3);

    startKeepingBooks();

    // The next order number must follow the last one given out, which shows that the counter is
    // kept as well as the orders.
    EXPECT_EQ(sell(cashSale("pos_cash_5", 2000)), tikkaOrder + 1);
    EXPECT_EQ(data("GET", QStringLiteral("/orders/%1").arg(cashOrder)), detail);
    EXPECT_DOUBLE_EQ(balance(), owed);
    EXPECT_EQ(ledger(), entries);
    const Json current = data("GET", "/shifts/current");
    EXPECT_EQ(current.at("shift").at("id"), shiftId) << current.dump();
    // The repeated sale is answered as first and sells nothing twice.
    EXPECT_EQ(sell(houseCreditSale("pos_4_2")), creditOrder);
    EXPECT_DOUBLE_EQ(balance(), owed);
    EXPECT_EQ(stockOf(202), 3);
}

TEST_F(DevBackendBooksTest, RestartedItKeepsTheCashTakenForDebtsAndWhichSyncedSalesWereCharged)
{
    startKeepingBooks();
    const qint64 shiftId = openShift(5000);
    // The tax is added on top of the 1,000 at the default 16%, so 1,160 in cash goes into the open
    // shift's drawer.
    data("POST", QStringLiteral("/customers/%1/khata/settle").arg(imranId), debtSettlement(1000, "cash"));
    const Json sale = offlineSale(houseCreditSale("pos_1741500600000_6"));
    const qint64 orderId = syncOrders(Json::array({sale})).at(0).at("server_order_id").get<qint64>();
    const double owed = balance();

    startKeepingBooks();

    const Json shift = data("GET", "/shifts/current").at("shift");
    EXPECT_EQ(shift.at("id"), shiftId);
    EXPECT_DOUBLE_EQ(shift.at("tab_settlements_cash").get<double>(), 1160);
    // The opening float of 5,000 and the 1,160 taken for the debt make 6,160.
    EXPECT_DOUBLE_EQ(shift.at("expected_cash").get<double>(), 5000 + 1160);
    // The same client_uuid sent again must be recognised by the new process and must not charge
    // the customer a second time.
    EXPECT_EQ(syncOrders(Json::array({sale})).at(0).at("status"), "duplicate");
    EXPECT_DOUBLE_EQ(balance(), owed);
    voidOrder(orderId);
    // Voiding takes the 1,450 off the debt, which works only if the restarted back end still knows
    // that the synced sale was charged.
    EXPECT_DOUBLE_EQ(balance(), owed - naansAndKebabTotal);
}

// A naan of the last shift's sale refunded in this one: after the restart the
// refund still comes off this shift's drawer, not the last one's sales.
TEST_F(DevBackendBooksTest, RestartedItKeepsWhichShiftPaidARefund)
{
    startKeepingBooks();
    const qint64 lastShift = openShift(5000);
    Json sale = cashSale("pos_cash_8", 1500);
    // Ties the sale to the first shift, so the refund made later crosses from one shift to the
    // next.
    sale["shift_id"] = lastShift;
    const qint64 orderId = sell(sale);
    // The drawer is counted at 5,000 + 1,450 = 6,450, the amount expected after the cash sale.
    data("POST", QStringLiteral("/shifts/%1/close").arg(lastShift), Json{{"counted_cash", 5000 + naansAndKebabTotal}});
    const qint64 thisShift = openShift(5000);
    data("POST", QStringLiteral("/orders/%1/refund").arg(orderId),
         Json{{"items", Json::array({Json{{"line_index", 0}, {"quantity", 1}}})}, {"pin", sanaPin}}, "refund_8");
    const Json report = xReportOf(thisShift);
    // One of the two naans goes back: 150 plus 16% is 174, which leaves 4,826 in a drawer that has
    // taken no sale. Checking this first makes sure the report compared after the restart is the
    // right one.
    ASSERT_DOUBLE_EQ(report.at("expected_cash").get<double>(), 5000 - oneNaanWithTax) << report.dump();

    startKeepingBooks();

    EXPECT_EQ(xReportOf(thisShift), report);
}

TEST_F(DevBackendBooksTest, WithoutAStateFileEveryStartIsFresh)
{
    start();
    sell(cashSale("pos_cash_6", 1500));

    start();

    // The first process has already sold once, so had its books been kept the number would have
    // moved on.
    EXPECT_EQ(sell(cashSale("pos_cash_7", 1500)), 1001);
}

struct UnreadableCase {
    const char* name;
    QByteArray content;
};

class UnreadableStateFile : public ::testing::TestWithParam<UnreadableCase> { };

TEST_P(UnreadableStateFile, StopsTheBackEndWithAMessage)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("state.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().content);
    file.close();

    QProcess backend;
    backend.start(booksBackendPath, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"), path});
    // A back end that accepted the file would go on running, and this wait would time out.
    ASSERT_TRUE(backend.waitForFinished(test::hangTimeoutMs));

    EXPECT_NE(backend.exitCode(), 0);
    EXPECT_TRUE(backend.readAllStandardOutput().isEmpty()) << "it never listened";
    const QString message = QString::fromUtf8(backend.readAllStandardError());
    EXPECT_TRUE(message.contains(QStringLiteral("state file %1").arg(path))) << message.toStdString();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Byte for byte the same: a failed start must not replace the file with fresh books.
    EXPECT_EQ(kept.readAll(), GetParam().content) << "the file is left as it was";
}

// The cases are JSON cut off midway, no content, an object with a version but no books, and valid
// JSON that is not an object. The names become part of the test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableStateFile,
                         ::testing::Values(UnreadableCase{"NotJson", "{\"version\": 1, \"orders\""},
                                           UnreadableCase{"Empty", ""}, UnreadableCase{"NoBooks", "{\"version\": 1}"},
                                           UnreadableCase{"AList", "[]"}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& testCase) { return testCase.param.name; });

} // namespace
