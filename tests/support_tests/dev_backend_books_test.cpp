#include "support/await.h"
#include "support/http_call.h"
#include "support/kestro_pos_process.h"
#include "support/qstring_printer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using test::HttpResult;

const QString booksBackendPath = QStringLiteral(DEV_BACKEND_PATH);
constexpr const char* sanaPin = "482913"; // the manager
constexpr qint64 bilalId = 7;
constexpr qint64 imranId = 501; // on house credit, Rs. 1,250 owed in the seed

// Two garlic naans and a seekh kebab: 1,250 and 16% tax, under the charge
// that needs the customer's approval.
constexpr double naansAndKebabTotal = 1450;
constexpr double oneNaanWithTax = 174;

Json naansAndKebab()
{
    return Json::array(
        {Json{{"line_id", "301_1"}, {"menu_id", 301}, {"name", "Garlic Naan"}, {"price", 150.0}, {"quantity", 2}},
         Json{{"line_id", "201_2"},
              {"menu_id", 201},
              {"name", "Seekh Kebab (4 pcs)"},
              {"price", 950.0},
              {"quantity", 1}}});
}

Json cashSale(const std::string& clientUuid, double handedOver, Json cart = naansAndKebab())
{
    return Json{{"cart", std::move(cart)},
                {"order_type", "counter"},
                {"payment_method", "cash"},
                {"payments", Json::array({Json{{"method", "cash"}, {"amount", handedOver}}})},
                {"customer", Json{{"staff_id", bilalId}}},
                {"client_uuid", clientUuid},
                {"staff_id", bilalId}};
}

Json houseCreditSale(const std::string& clientUuid)
{
    return Json{{"cart", naansAndKebab()},
                {"order_type", "counter"},
                {"payment_method", "khata"},
                {"payments", Json::array({Json{{"method", "khata"}, {"amount", naansAndKebabTotal}}})},
                {"customer", Json{{"id", imranId}, {"customer_id", imranId}, {"name", "Imran Qureshi"}}},
                {"client_uuid", clientUuid},
                {"staff_id", bilalId}};
}

// The development back end in its own process, driven over HTTP as the
// register drives it.
class DevBackendBooksTest : public ::testing::Test {
protected:
    void start(const QStringList& arguments = {})
    {
        _backend.reset();
        _backend = std::make_unique<test::DevBackendProcess>(booksBackendPath, arguments);
    }
    QString statePath() const { return _folder.filePath(QStringLiteral("dev_backend_state.json")); }
    void startKeepingBooks() { start({QStringLiteral("--state"), statePath()}); }

    HttpResult call(const QByteArray& method, const QString& path, const Json& body = Json(),
                    const QByteArray& key = {})
    {
        test::HttpCall httpCall{.method = method,
                                .path = path,
                                .body = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump())};
        if (!key.isEmpty()) {
            httpCall.headers.append({"X-Idempotency-Key", key});
        }
        return test::await(test::sendHttp(_manager, _backend->apiBaseUrl(), std::move(httpCall)));
    }
    Json data(const QByteArray& method, const QString& path, const Json& body = Json(), const QByteArray& key = {})
    {
        const HttpResult result = call(method, path, body, key);
        EXPECT_EQ(result.status, 200) << method.constData() << ' ' << path.toStdString() << ": "
                                      << result.body.toStdString();
        return result.status == 200 ? result.json().at("data") : Json::object();
    }
    qint64 sell(const Json& sale) { return data("POST", "/orders", sale).at("order_id").get<qint64>(); }
    void voidOrder(qint64 orderId)
    {
        data("POST", QStringLiteral("/orders/%1/void").arg(orderId), Json{{"pin", sanaPin}});
    }
    double balance()
    {
        return data("GET", QStringLiteral("/customers/%1").arg(imranId))
            .at("customer")
            .at("current_tab_balance")
            .get<double>();
    }
    // The seed's tracked item: four Chicken Tikkas before any sale.
    double tikkasLeft()
    {
        const Json catalog = data("GET", "/catalog");
        for (const Json& item : catalog.at("menus")) {
            if (item.at("id") == 202) {
                return item.at("stock_qty").get<double>();
            }
        }
        return -1;
    }
    Json ledger() { return data("GET", QStringLiteral("/customers/%1/khata/ledger").arg(imranId)).at("entries"); }

    QTemporaryDir _folder;
    QNetworkAccessManager _manager;
    std::unique_ptr<test::DevBackendProcess> _backend;
};

TEST_F(DevBackendBooksTest, ASaleKeepsTheCashHandedOverAndTheCashierName)
{
    start();
    const qint64 orderId = sell(cashSale("pos_cash_2", 1500));

    const Json detail = data("GET", QStringLiteral("/orders/%1").arg(orderId));
    EXPECT_EQ(orderId, 1001);
    EXPECT_DOUBLE_EQ(detail.at("total").get<double>(), naansAndKebabTotal);
    EXPECT_DOUBLE_EQ(detail.at("amount_paid").get<double>(), 1500);
    EXPECT_DOUBLE_EQ(detail.at("balance_due").get<double>(), 0);
    EXPECT_EQ(detail.at("cashier_name"), "Bilal Ahmed");
}

TEST_F(DevBackendBooksTest, AVoidGivesAHouseCreditChargeBackOnceWithTheReversalInTheLedger)
{
    start();
    const double owedBefore = balance();
    const qint64 orderId = sell(houseCreditSale("pos_2_2"));
    EXPECT_DOUBLE_EQ(balance(), owedBefore + naansAndKebabTotal);

    voidOrder(orderId);
    voidOrder(orderId);

    EXPECT_DOUBLE_EQ(balance(), owedBefore);
    const Json entries = ledger();
    ASSERT_GE(entries.size(), 2U) << entries.dump();
    EXPECT_EQ(entries.at(0).at("type"), "refund_credit") << entries.dump();
    EXPECT_EQ(entries.at(0).at("order_id"), orderId);
    EXPECT_DOUBLE_EQ(entries.at(0).at("amount").get<double>(), naansAndKebabTotal);
    EXPECT_EQ(entries.at(1).at("type"), "charge") << entries.dump();
    EXPECT_EQ(entries.at(1).at("order_id"), orderId);
}

// What a refund gave back already is not given back again by the void.
TEST_F(DevBackendBooksTest, ARefundOfHouseCreditLinesLowersTheBalanceAndTheVoidGivesBackOnlyTheRest)
{
    start();
    const double owedBefore = balance();
    const qint64 orderId = sell(houseCreditSale("pos_3_2"));
    const Json stored = data("GET", QStringLiteral("/orders/%1").arg(orderId));
    const Json naanLine = stored.at("cart").at(0);

    const Json refund =
        Json{{"items", Json::array({Json{{"order_menu_id", naanLine.at("order_menu_id")}, {"quantity", 1}}})},
             {"pin", sanaPin}};
    data("POST", QStringLiteral("/orders/%1/refund").arg(orderId), refund, "refund_1");

    EXPECT_DOUBLE_EQ(balance(), owedBefore + naansAndKebabTotal - oneNaanWithTax);
    EXPECT_EQ(ledger().at(0).at("type"), "refund_credit");
    EXPECT_DOUBLE_EQ(ledger().at(0).at("amount").get<double>(), oneNaanWithTax);

    voidOrder(orderId);

    EXPECT_DOUBLE_EQ(balance(), owedBefore);
    const Json entries = ledger();
    EXPECT_EQ(entries.at(0).at("type"), "refund_credit");
    EXPECT_EQ(entries.at(0).at("order_id"), orderId);
    EXPECT_DOUBLE_EQ(entries.at(0).at("amount").get<double>(), naansAndKebabTotal - oneNaanWithTax);
}

TEST_F(DevBackendBooksTest, TheZNamesASupervisorOnlyWhenAManagerAuthorisedTheClose)
{
    start();
    for (const std::optional<QString>& pin :
         {std::optional<QString>(), std::optional<QString>(QString::fromLatin1(sanaPin))}) {
        const Json shift = data("POST", "/shifts", Json{{"opening_float", 5000.0}, {"user_id", bilalId}});
        Json close{{"counted_cash", 5000.0}};
        if (pin) {
            close["manager_pin"] = pin->toStdString();
        }
        const Json report =
            data("POST", QStringLiteral("/shifts/%1/close").arg(shift.at("shift").at("id").get<qint64>()), close)
                .at("z_report");
        EXPECT_EQ(report.at("cashier_name"), "Bilal Ahmed");
        if (pin) {
            EXPECT_EQ(report.value("closed_by_name", Json()), "Sana Raza") << report.dump();
        } else {
            EXPECT_FALSE(report.contains("closed_by_name")) << report.dump();
        }
    }
}

TEST_F(DevBackendBooksTest, RestartedWithItsStateFileItGoesOnWhereItStopped)
{
    startKeepingBooks();
    const qint64 shiftId = data("POST", "/shifts", Json{{"opening_float", 5000.0}, {"user_id", bilalId}})
                               .at("shift")
                               .at("id")
                               .get<qint64>();
    const qint64 cashOrder = sell(cashSale("pos_cash_3", 1500));
    const qint64 creditOrder = sell(houseCreditSale("pos_4_2"));
    voidOrder(creditOrder);
    const double owed = balance();
    const Json entries = ledger();
    const Json detail = data("GET", QStringLiteral("/orders/%1").arg(cashOrder));
    const Json tikka{
        {"line_id", "202_3"}, {"menu_id", 202}, {"name", "Chicken Tikka"}, {"price", 650.0}, {"quantity", 1}};
    const qint64 tikkaOrder = sell(cashSale("pos_cash_4", 1000, Json::array({tikka})));
    ASSERT_EQ(tikkasLeft(), 3);

    startKeepingBooks();

    EXPECT_EQ(sell(cashSale("pos_cash_5", 2000)), tikkaOrder + 1);
    EXPECT_EQ(data("GET", QStringLiteral("/orders/%1").arg(cashOrder)), detail);
    EXPECT_DOUBLE_EQ(balance(), owed);
    EXPECT_EQ(ledger(), entries);
    const Json current = data("GET", "/shifts/current");
    EXPECT_EQ(current.at("shift").at("id"), shiftId) << current.dump();
    // The repeated sale is answered as first and sells nothing twice.
    EXPECT_EQ(sell(houseCreditSale("pos_4_2")), creditOrder);
    EXPECT_DOUBLE_EQ(balance(), owed);
    EXPECT_EQ(tikkasLeft(), 3);
}

TEST_F(DevBackendBooksTest, WithoutAStateFileEveryStartIsFresh)
{
    start();
    sell(cashSale("pos_cash_6", 1500));

    start();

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
    ASSERT_TRUE(backend.waitForFinished(10000));

    EXPECT_NE(backend.exitCode(), 0);
    EXPECT_TRUE(backend.readAllStandardOutput().isEmpty()) << "it never listened";
    const QString message = QString::fromUtf8(backend.readAllStandardError());
    EXPECT_TRUE(message.contains(QStringLiteral("state file %1").arg(path))) << message.toStdString();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), GetParam().content) << "the file is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableStateFile,
                         ::testing::Values(UnreadableCase{"NotJson", "{\"version\": 1, \"orders\""},
                                           UnreadableCase{"Empty", ""}, UnreadableCase{"NoBooks", "{\"version\": 1}"},
                                           UnreadableCase{"AList", "[]"}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& testCase) { return testCase.param.name; });

} // namespace
