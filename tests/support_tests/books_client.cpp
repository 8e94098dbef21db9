/*
 * Builds the JSON bodies of sales and settlements and sends them to a back end, blocking until the
 * reply is in. The named calls go through data(), which checks the status and unwraps the reply,
 * and data() goes through send(), which makes the HTTP call. A test that expects a refusal
 * therefore needs send(), as data() records a failure for a status other than 200. The base URL is
 * asked for on each call, so one client can follow a back end that restarts elsewhere.
 */
#include "support_tests/books_client.h"

#include "support/await.h"

#include <gtest/gtest.h>

#include <utility>

namespace test::books {

Json naansAndKebab()
{
    // Two naans at 150 and one kebab at 950 make 1,250; 16% tax adds 200, which gives
    // naansAndKebabTotal, 1,450. Changing a price or quantity here means changing that constant
    // too.
    return Json::array(
        {Json{{"line_id", "301_1"}, {"menu_id", 301}, {"name", "Garlic Naan"}, {"price", 150.0}, {"quantity", 2}},
         Json{{"line_id", "201_2"},
              {"menu_id", 201},
              {"name", "Seekh Kebab (4 pcs)"},
              {"price", 950.0},
              {"quantity", 1}}});
}

Json cashSale(const std::string& clientUuid, double handedOver, Json cart)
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

Json offlineSale(Json sale)
{
    sale["is_offline_sync"] = true;
    return sale;
}

Json voidedBeforeSync(Json sale)
{
    // update() adds these keys or overwrites them and leaves the rest, so the cart, the payments
    // and the client_uuid stay those of the original sale.
    sale.update(Json{{"order_status", "canceled"},
                     {"payment_status", "voided"},
                     {"is_voided", true},
                     {"reason_note", "Customer Walkout"},
                     {"reason_code", "walkout"},
                     {"voided_at", "2025-03-09T11:12:00.000"},
                     {"pin", sanaPin}});
    return sale;
}

Json debtSettlement(double amount, const char* method, const char* taxMode, double taxRate)
{
    return Json{{"amount", amount},
                {"payment_method", method},
                {"tax_rate", taxRate},
                {"tax_mode", taxMode},
                {"notes", "POS Debt Settlement"}};
}

BooksClient::BooksClient(std::function<QString()> apiBaseUrl)
    : _apiBaseUrl(std::move(apiBaseUrl))
{
}

HttpResult BooksClient::send(const QByteArray& method, const QString& path, const Json& body, const QByteArray& key,
                             const QByteArray& terminalId)
{
    // A null body sends no bytes at all, whereas an empty JSON object would be sent as "{}".
    HttpCall httpCall{
        .method = method, .path = path, .body = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump())};
    // An empty key or terminal id leaves its header out rather than sending it blank.
    if (!key.isEmpty()) {
        httpCall.headers.append({"X-Idempotency-Key", key});
    }
    if (!terminalId.isEmpty()) {
        httpCall.headers.append({"X-Terminal-Id", terminalId});
    }
    return await(sendHttp(_network, _apiBaseUrl(), std::move(httpCall)));
}

Json BooksClient::data(const QByteArray& method, const QString& path, const Json& body, const QByteArray& key,
                       const QByteArray& terminalId)
{
    const HttpResult result = send(method, path, body, key, terminalId);
    // An EXPECT lets the function go on and return a value. After a failure that is an empty
    // object, so a caller that then reads a field with at() gets an exception, following the
    // message recorded here.
    EXPECT_EQ(result.status, 200) << method.constData() << ' ' << path.toStdString() << ": "
                                  << result.body.toStdString();
    return result.status == 200 ? result.json().at("data") : Json::object();
}

qint64 BooksClient::openShift(double openingFloat)
{
    // The calls are chained with at(), so a reply without one of these fields throws instead of
    // yielding a made-up id.
    return data("POST", "/shifts", Json{{"opening_float", openingFloat}, {"user_id", bilalId}})
        .at("shift")
        .at("id")
        .get<qint64>();
}

Json BooksClient::currentShift()
{
    return data("GET", "/shifts/current").at("shift");
}

Json BooksClient::xReportOf(qint64 shiftId)
{
    return data("GET", QStringLiteral("/shifts/%1/x-report?manager_pin=%2").arg(shiftId).arg(QLatin1String(sanaPin)))
        .at("x_report");
}

qint64 BooksClient::sell(const Json& sale)
{
    return data("POST", "/orders", sale).at("order_id").get<qint64>();
}

Json BooksClient::syncOrders(const Json& sales)
{
    return data("POST", "/orders/sync", Json{{"orders", sales}}).at("results");
}

void BooksClient::voidOrder(qint64 orderId)
{
    // The reply's data is not needed, but going through data() still fails the test when the void
    // is refused.
    data("POST", QStringLiteral("/orders/%1/void").arg(orderId), Json{{"pin", sanaPin}});
}

double BooksClient::balance(qint64 customerId)
{
    return data("GET", QStringLiteral("/customers/%1").arg(customerId))
        .at("customer")
        .at("current_tab_balance")
        .get<double>();
}

Json BooksClient::ledger(qint64 customerId)
{
    return data("GET", QStringLiteral("/customers/%1/khata/ledger").arg(customerId)).at("entries");
}

double BooksClient::stockOf(qint64 menuId)
{
    // The whole catalogue is fetched anew for each question, so the number reflects sales made
    // just before.
    const Json catalog = data("GET", "/catalog");
    for (const Json& item : catalog.at("menus")) {
        if (item.at("id") == menuId) {
            return item.at("stock_qty").get<double>();
        }
    }
    // An unknown item fails the test here; -1 only gives the function something to return.
    ADD_FAILURE() << "no item " << menuId;
    return -1;
}

} // namespace test::books
