#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// What creating or settling an order yields: read from the back end's reply,
// or made on the terminal while the back end is out of reach.
struct CheckoutResult {
    qint64 orderId = 0;  // 0 for an offline result
    QString orderNumber; // the invoice number, or "OFFLINE-<terminal>-<daily sequence>"
    double subtotal = 0;
    double discountAmount = 0;
    double taxAmount = 0;
    double posFee = 0;
    double total = 0;
    QString paymentMethod;
    double amountTendered = 0;
    double changeDue = 0;
    std::optional<QString> fiscalInvoiceNo;
    std::optional<Json> receiptData; // the back end's receipt block
    bool isOffline = false;
    std::optional<QString> clientUuid; // offline results only
    // The order's lines in CartItem::toJson form, carried by offline results so
    // a kitchen docket can still be printed without the back end's receipt data.
    Json cartLines = Json::array();
    // The ticket's own order type ("counter", "dinein", "pickup", "delivery")
    // and table, as it was settled: its kitchen docket says what the order is.
    // Empty when whoever made the result did not know it.
    QString orderType;
    std::optional<QString> tableNumber;
    // Offline results only, for the receipt the back end's receipt data would
    // otherwise print: the customer on the ticket and the rate it was priced at.
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    double taxRate = 0; // percent

    // `reply` may wrap the order in "data". The request's tender, amount
    // tendered and change due fill what the reply leaves out.
    static CheckoutResult fromJson(const Json& reply, const QString& paymentMethod, double amountTendered,
                                   double changeDue);
    static CheckoutResult offline(const QString& clientUuid, qint64 dailySequence, const QString& paymentMethod,
                                  qint64 terminalNumber, double amountTendered, double changeDue, double subtotal,
                                  double discountAmount, double taxAmount, double total, Json cartLines);

    // What names an order the back end has not numbered yet, on every round.
    static QString offlineOrderNumber(qint64 terminalNumber, qint64 dailySequence);

    QString displayOrderNumber() const;

    bool operator==(const CheckoutResult&) const = default;
};
