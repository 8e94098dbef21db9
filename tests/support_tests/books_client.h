#pragma once

#include "core/utils/json.h"
#include "support/http_call.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

#include <functional>
#include <string>

// The seed's sales, and what a test asks of a back end's books over HTTP as
// the register asks it: alike for the fake back end in process and for the
// development back end in its own.
namespace test::books {

inline constexpr const char* sanaPin = "482913"; // the manager
inline constexpr qint64 bilalId = 7;
inline constexpr qint64 imranId = 501; // on house credit, Rs. 1,250 owed in the seed

// Two garlic naans and a seekh kebab: 1,250 and 16% tax, under the charge
// that needs the customer's approval.
inline constexpr double naansAndKebabTotal = 1450;
inline constexpr double oneNaanWithTax = 174;

Json naansAndKebab();
Json cashSale(const std::string& clientUuid, double handedOver, Json cart = naansAndKebab());
Json houseCreditSale(const std::string& clientUuid);
// `sale` as the register's outbox sends it in a batch, made while offline.
Json offlineSale(Json sale);
// `sale` as the outbox sends it once the register voided it before its
// creation synced: a manager's void inside the queued creation.
Json voidedBeforeSync(Json sale);
// A payment against a house-credit debt at `taxRate` percent (the seed's
// cash rate unless given), added on top unless `taxMode` is "inclusive".
Json debtSettlement(double amount, const char* method, const char* taxMode = "exclusive", double taxRate = 16);

class BooksClient {
public:
    // `apiBaseUrl` gives the back end's address at the time of each call.
    explicit BooksClient(std::function<QString()> apiBaseUrl);

    // From terminal `terminalId` when one is given (the back end takes the
    // first terminal otherwise).
    HttpResult send(const QByteArray& method, const QString& path, const Json& body = Json(),
                    const QByteArray& key = {}, const QByteArray& terminalId = {});
    // The reply's "data"; a reply other than 200 fails the test.
    Json data(const QByteArray& method, const QString& path, const Json& body = Json(), const QByteArray& key = {},
              const QByteArray& terminalId = {});
    // Opens a shift for Bilal on the first terminal; yields its id.
    qint64 openShift(double openingFloat);
    // The summary of the shift open on the first terminal.
    Json currentShift();
    // Shift `shiftId`'s X-report, as the manager sees it.
    Json xReportOf(qint64 shiftId);
    qint64 sell(const Json& sale);
    // The back end's result for each of `sales`, sent as one offline batch.
    Json syncOrders(const Json& sales);
    void voidOrder(qint64 orderId);
    // What a customer (Imran unless named) owes, and their ledger, newest entry first.
    double balance(qint64 customerId = imranId);
    Json ledger(qint64 customerId = imranId);
    // The units of catalogue item `menuId` in stock.
    double stockOf(qint64 menuId);

private:
    std::function<QString()> _apiBaseUrl;
    QNetworkAccessManager _network;
};

} // namespace test::books
