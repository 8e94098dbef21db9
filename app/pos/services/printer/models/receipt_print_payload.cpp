/*
 * Builds the data of a receipt from either a fresh checkout or a stored order. Both builders first
 * copy the terminal's texts into the payload, then lay the sale's own values over them, so the
 * order of assignments decides which source wins. Lines come from one of three converters, for
 * stored order lines, cart lines and back-end JSON, which all yield the same item type. The
 * checkout path is the one that reads JSON, and it falls back field by field to the checkout
 * result or the terminal's texts.
 */
#include "pos/services/printer/models/receipt_print_payload.h"

#include "core/constants/order_statuses.h"
#include "core/models/cart_item.h"
#include "core/models/checkout_result.h"
#include "core/models/order_detail.h"
#include "core/models/order_item_detail.h"
#include "core/utils/json_read.h"
#include "pos/services/printer/models/payload_options.h"

using namespace JsonRead;

namespace {

// Footers the back end adds by default; a receipt leaves them out.
bool isDefaultThanks(const QString& footer)
{
    // An exact, case-sensitive comparison: a footer that differs by one character counts as the
    // branch's own and is printed.
    return footer == QLatin1String("Thank you for dining with us!")
        || footer == QLatin1String("Thank you for your visit!");
}

// The back end's lines when its receipt data lists them; otherwise the cart
// lines the checkout carries, which only an offline one has.
QList<ReceiptItemPayload> readItems(const Json& receiptData, const Json& cartLines)
{
    QList<ReceiptItemPayload> items;
    const Json* list = find(receiptData, "items");
    if (list != nullptr && list->is_array()) {
        for (const Json& element : *list) {
            if (element.is_object()) {
                items.append(ReceiptItemPayload::fromJson(element));
            }
        }
        // A list that is present ends the search even when it is empty or holds no maps; the cart
        // lines are used only when "items" is missing or is no list.
        return items;
    }
    for (const Json& line : cartLines) {
        if (line.is_object()) {
            items.append(ReceiptItemPayload::fromCartItem(CartItem::fromJson(line)));
        }
    }
    return items;
}

std::optional<QString> footerFromReceiptData(const std::optional<QString>& footer)
{
    if (!footer) {
        return std::nullopt;
    }
    // Trimming comes before the comparison so that a default footer with stray spaces or line
    // breaks is still recognised; a blank footer counts as none.
    const QString trimmed = footer->trimmed();
    if (trimmed.isEmpty() || isDefaultThanks(trimmed)) {
        return std::nullopt;
    }
    return trimmed;
}

QString checkoutOrderNumber(const CheckoutResult& checkout)
{
    if (!checkout.orderNumber.isEmpty()) {
        return checkout.orderNumber;
    }
    // An order without a number prints its id, so id 57 gives "#57"; ids below 1 do not identify a
    // stored order and give "#OFFLINE".
    return checkout.orderId < 1 ? QStringLiteral("#OFFLINE") : QStringLiteral("#%1").arg(checkout.orderId);
}

// The texts every receipt takes from the terminal and the branch as they are.
void applyTexts(ReceiptPrintPayload& payload, const ReceiptTexts& texts)
{
    // The cashier's name is left out on purpose of this copy: each builder resolves it from its
    // own source and must set it itself.
    payload.storeName = texts.storeName;
    payload.branchName = texts.branchName;
    payload.address = texts.address;
    payload.telephone = texts.telephone;
    payload.terminalName = texts.terminalName;
    payload.businessNtn = texts.businessNtn;
    payload.businessStrn = texts.businessStrn;
    payload.headerMessage = texts.headerMessage;
    payload.footerMessage = texts.footerMessage;
    payload.isTaxEnabled = texts.isTaxEnabled;
    payload.isTaxInclusive = texts.isTaxInclusive;
    payload.cashTaxRate = texts.cashTaxRate;
    payload.cardTaxRate = texts.cardTaxRate;
}

// Only absence leads to the fallback: a value that is present but empty still wins. The argument
// order therefore states the precedence, and swapping the arguments changes which source is
// printed.
template <typename T> std::optional<T> orElse(const std::optional<T>& value, const std::optional<T>& fallback)
{
    return value ? value : fallback;
}

} // namespace

ReceiptItemPayload ReceiptItemPayload::fromOrderItemDetail(const OrderItemDetail& line)
{
    ReceiptItemPayload item;
    item.name = line.name;
    item.quantity = line.quantity;
    item.unitPrice = line.price;
    item.lineTotal = static_cast<double>(line.quantity) * line.price;
    item.options = payload_options::names(line.selectedOptions);
    item.comment = line.comment;
    item.refundedQuantity = line.refundedQty;
    return item;
}

// The refunded quantity keeps its default of 0, as a cart line has not been refunded yet.
ReceiptItemPayload ReceiptItemPayload::fromCartItem(const CartItem& line)
{
    ReceiptItemPayload item;
    item.name = line.name;
    item.quantity = line.quantity;
    item.unitPrice = line.unitPrice();
    item.lineTotal = line.totalPrice();
    item.options = payload_options::names(line.selectedOptions);
    item.comment = line.comment;
    return item;
}

ReceiptItemPayload ReceiptItemPayload::fromJson(const Json& json)
{
    ReceiptItemPayload item;
    item.options = payload_options::read(json);
    // A line that gives no quantity counts as one piece.
    item.quantity = readWholeNumber(json, {"quantity", "qty"}, 1);
    const double subtotal = readDouble(json, "subtotal");
    const double quantity = static_cast<double>(item.quantity);
    // An explicit price wins even when it is 0; without one, the price is worked back from the
    // subtotal, so 900 for 3 pieces gives 300. The quantity check keeps a quantity of 0 from
    // dividing, and the unit price then stays 0.
    const std::optional<double> price = readOptionalDouble(json, "price");
    if (price) {
        item.unitPrice = *price;
    } else if (item.quantity >= 1) {
        item.unitPrice = subtotal / quantity;
    }
    item.refundedQuantity = readWholeNumber(json, "refunded_qty");
    item.name = readString(json, "name", QStringLiteral("Item"));
    // A positive subtotal is printed as sent, even if it differs from quantity × price. A missing,
    // zero or negative one is replaced by the product: 2 pieces at 150 give 300.
    item.lineTotal = subtotal > 0 ? subtotal : quantity * item.unitPrice;
    item.comment = readOptionalString(json, "comment");
    return item;
}

ReceiptPrintPayload ReceiptPrintPayload::fromCheckoutResult(const CheckoutResult& checkout, const ReceiptTexts& texts,
                                                            bool isReprint, const std::optional<QByteArray>& logoBytes,
                                                            const QDateTime& now)
{
    // An offline checkout has no receipt data: what it carries of the ticket
    // stands in, and every other value takes its default.
    const Json data = checkout.receiptData.value_or(Json::object());
    ReceiptPrintPayload payload;
    // This must run before the assignments below, which overwrite some of these texts; run later,
    // it would undo the values taken from the receipt data. The tax switches and the cash and card
    // rates are not touched again.
    applyTexts(payload, texts);
    payload.logoBytes = logoBytes;
    payload.items = readItems(data, checkout.cartLines);
    // For the store, branch and contact texts the receipt data comes first and the terminal's
    // texts are the fallback.
    payload.storeName = readString(data, "store_name", texts.storeName);
    payload.branchName = orElse(readOptionalString(data, "branch_name"), texts.branchName);
    payload.address = orElse(readOptionalString(data, "address"), texts.address);
    payload.telephone = orElse(readOptionalString(data, "telephone"), texts.telephone);
    payload.cashierName = readString(data, "cashier_name", texts.cashierName);
    payload.customerName = readString(data, "customer_name", checkout.customerName.value_or(QStringLiteral("Walk-In")));
    payload.customerPhone = orElse(readOptionalString(data, "customer_phone"), checkout.customerPhone);
    // The back end's word first; an offline sale has only the ticket's own.
    payload.tableNumber = orElse(readOptionalString(data, "table_number"), checkout.tableNumber);
    payload.orderType =
        readString(data, "order_type", checkout.orderType.isEmpty() ? QStringLiteral("dinein") : checkout.orderType);
    payload.taxRate = readDouble(data, "tax_rate", checkout.taxRate);
    payload.taxTitle = readOptionalString(data, "tax_title");
    payload.orderNumber = checkoutOrderNumber(checkout);
    payload.date = now;
    // The amounts come from the checkout result alone; figures of the same kind in the receipt
    // data are not consulted.
    payload.subtotal = checkout.subtotal;
    payload.discount = checkout.discountAmount;
    payload.taxAmount = checkout.taxAmount;
    payload.posFee = checkout.posFee;
    payload.total = checkout.total;
    payload.paymentMethod = checkout.paymentMethod.toUpper();
    payload.paymentStatus = PaymentStatuses::paid;
    // With no tendered amount recorded, the receipt shows the exact total as paid.
    payload.amountTendered = checkout.amountTendered > 0 ? checkout.amountTendered : checkout.total;
    payload.change = checkout.changeDue;
    payload.fiscalInvoiceNumber = orElse(checkout.fiscalInvoiceNo, readOptionalString(data, "fiscal_invoice_no"));
    // From here the precedence is reversed: the terminal's own tax numbers, header and footer win
    // over the receipt data. The default-thanks filter applies only to the back end's footer, so
    // the same sentence in the terminal's texts would be printed.
    payload.businessNtn = orElse(texts.businessNtn, readOptionalString(data, "ntn"));
    payload.businessStrn = orElse(texts.businessStrn, readOptionalString(data, "strn"));
    payload.headerMessage = orElse(texts.headerMessage, readOptionalString(data, "header_message"));
    payload.footerMessage =
        orElse(texts.footerMessage, footerFromReceiptData(readOptionalString(data, "footer_message")));
    payload.isReprint = isReprint;
    // Nothing is refunded at checkout, so the net total equals the total and the refunded amount
    // stays 0.
    payload.netTotal = payload.total;
    return payload;
}

ReceiptPrintPayload ReceiptPrintPayload::fromOrderDetail(const OrderDetail& order, const ReceiptTexts& texts,
                                                         const std::optional<QByteArray>& logoBytes, bool isProvisional,
                                                         bool isReprint)
{
    ReceiptPrintPayload payload;
    // Unlike the checkout path, the store, branch and contact texts copied here are final, since
    // nothing below replaces them.
    applyTexts(payload, texts);
    payload.logoBytes = logoBytes;
    for (const OrderItemDetail& line : order.cart) {
        payload.items.append(ReceiptItemPayload::fromOrderItemDetail(line));
    }
    payload.orderNumber = order.displayOrderNumber();
    payload.orderType = order.orderType;
    payload.tableNumber = order.tableNumber();
    payload.date = order.createdAt;
    // The name comes from the order, not from the staff member signed in now, who may be someone
    // else; a missing or empty one prints as "Cashier".
    payload.cashierName =
        order.cashierName && !order.cashierName->isEmpty() ? *order.cashierName : QStringLiteral("Cashier");
    payload.customerName = order.customerName();
    payload.subtotal = order.subtotal();
    payload.discount = order.discountAmount();
    payload.taxAmount = order.taxAmount();
    payload.taxTitle = order.taxTitle();
    payload.total = order.total;
    payload.paymentMethod = order.paymentMethod.toUpper();
    // A guest check is unpaid whatever the order says; otherwise the status is lower-cased to the
    // form the payload promises.
    payload.paymentStatus = isProvisional ? PaymentStatuses::unpaid : order.paymentStatus.toLower();
    // An order with nothing paid shows its total here, guest checks included.
    payload.amountTendered = order.amountPaid > 0 ? order.amountPaid : order.total;
    payload.fiscalInvoiceNumber = order.fiscalInvoiceNo;
    payload.refundedAmount = order.refundedAmount();
    payload.netTotal = order.netTotal();
    payload.isProvisional = isProvisional;
    payload.isReprint = isReprint;
    return payload;
}

// An absent argument keeps the current value, so this cannot remove a header or a logo; a present
// but empty header does replace the old one.
ReceiptPrintPayload ReceiptPrintPayload::copyWith(const std::optional<QString>& newHeaderMessage,
                                                  const std::optional<QByteArray>& newLogoBytes) const
{
    ReceiptPrintPayload copy = *this;
    if (newHeaderMessage) {
        copy.headerMessage = newHeaderMessage;
    }
    if (newLogoBytes) {
        copy.logoBytes = newLogoBytes;
    }
    return copy;
}
