#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct CartItem;
struct CheckoutResult;
struct OrderDetail;
struct OrderItemDetail;

// One line of a customer receipt or guest check.
struct ReceiptItemPayload {
    QString name;
    qint64 quantity = 1;
    double unitPrice = 0;
    double lineTotal = 0;
    QStringList options;
    std::optional<QString> comment;
    qint64 refundedQuantity = 0;

    // Line total = quantity × price, not rounded.
    static ReceiptItemPayload fromOrderItemDetail(const OrderItemDetail& line);
    // A ticket's line: the unit price holds its options, the line total is
    // that price × quantity to the cent.
    static ReceiptItemPayload fromCartItem(const CartItem& line);
    // One element of a checkout reply's receipt data. Texts must be texts and
    // numbers numbers, else the JSON type error fails the read; a fractional
    // quantity is truncated toward zero.
    static ReceiptItemPayload fromJson(const Json& json);
};

// The store, terminal, tax and receipt texts resolved from the preferences and
// the branch settings; an empty text is absent.
struct ReceiptTexts {
    QString storeName;
    std::optional<QString> branchName;
    std::optional<QString> address;
    std::optional<QString> telephone;
    std::optional<QString> terminalName;
    std::optional<QString> businessNtn;
    std::optional<QString> businessStrn;
    std::optional<QString> headerMessage;
    std::optional<QString> footerMessage; // a reprint's mark first
    QString cashierName;                  // of a checkout: the signed-in staff member
    bool isTaxEnabled = false;
    bool isTaxInclusive = false;
    double cashTaxRate = 0;
    double cardTaxRate = 0;
};

// Everything a customer receipt or guest check prints, resolved beforehand:
// the encoder reads no settings of its own.
struct ReceiptPrintPayload {
    std::optional<QByteArray> logoBytes; // the ready raster block
    QString storeName;
    std::optional<QString> branchName;
    std::optional<QString> address;
    std::optional<QString> telephone;
    std::optional<QString> terminalName; // "POS ID:"
    QString orderNumber;
    QString orderType;
    std::optional<QString> tableNumber;
    QDateTime date; // local time
    QString cashierName;
    QString customerName;
    std::optional<QString> customerPhone;
    QList<ReceiptItemPayload> items;
    double subtotal = 0;
    double discount = 0;
    double taxAmount = 0;
    double taxRate = 0; // percent
    std::optional<QString> taxTitle;
    double posFee = 0;
    double total = 0;
    QString paymentMethod; // upper case
    QString paymentStatus; // lower case: "paid", "unpaid", "refunded", "partially_refunded", "voided", ...
    double amountTendered = 0;
    double change = 0;
    std::optional<QString> fiscalInvoiceNumber;
    std::optional<QString> businessNtn;
    std::optional<QString> businessStrn;
    std::optional<QString> headerMessage;
    std::optional<QString> footerMessage;
    bool isProvisional = false; // a guest check
    bool isReprint = false;
    double refundedAmount = 0;
    double netTotal = 0;
    bool isTaxEnabled = false;
    double cashTaxRate = 0; // percent
    double cardTaxRate = 0; // percent
    bool isTaxInclusive = false;

    // The receipt of a checkout, dated `now`. The reply's receipt data fills the
    // store, customer and order texts where it has them; a value of the wrong
    // kind in it fails the build with the JSON type error. Without receipt
    // data (an offline checkout), the lines, customer and rate the result
    // carries stand in.
    static ReceiptPrintPayload fromCheckoutResult(const CheckoutResult& checkout, const ReceiptTexts& texts,
                                                  bool isReprint, const std::optional<QByteArray>& logoBytes,
                                                  const QDateTime& now);
    // A stored order's receipt or, provisional, its guest check (always unpaid).
    static ReceiptPrintPayload fromOrderDetail(const OrderDetail& order, const ReceiptTexts& texts,
                                               const std::optional<QByteArray>& logoBytes, bool isProvisional,
                                               bool isReprint);

    // Replaces each of the two when given; nothing else can change.
    ReceiptPrintPayload copyWith(const std::optional<QString>& newHeaderMessage,
                                 const std::optional<QByteArray>& newLogoBytes) const;
};
