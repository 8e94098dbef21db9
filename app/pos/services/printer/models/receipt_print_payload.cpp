#include "pos/services/printer/models/receipt_print_payload.h"

#include "core/models/order_item_detail.h"
#include "core/utils/json_read.h"
#include "pos/services/printer/models/payload_options.h"

using namespace JsonRead;

ReceiptItemPayload ReceiptItemPayload::fromOrderItemDetail(const OrderItemDetail& line)
{
    ReceiptItemPayload item;
    item.name = line.name;
    item.quantity = line.quantity;
    item.unitPrice = line.price;
    item.lineTotal = static_cast<double>(line.quantity) * line.price;
    for (const OrderItemOptionDetail& option : line.selectedOptions) {
        item.options.append(option.name);
    }
    item.comment = line.comment;
    item.refundedQuantity = line.refundedQty;
    return item;
}

ReceiptItemPayload ReceiptItemPayload::fromJson(const Json& json)
{
    ReceiptItemPayload item;
    item.options = payload_options::read(json);
    item.quantity = readWholeNumber(json, {"quantity", "qty"}, 1);
    const double subtotal = readDouble(json, "subtotal");
    const double quantity = static_cast<double>(item.quantity);
    const std::optional<double> price = readOptionalDouble(json, "price");
    if (price) {
        item.unitPrice = *price;
    } else if (item.quantity >= 1) {
        item.unitPrice = subtotal / quantity;
    }
    item.refundedQuantity = readWholeNumber(json, "refunded_qty");
    item.name = readString(json, "name", QStringLiteral("Item"));
    item.lineTotal = subtotal > 0 ? subtotal : quantity * item.unitPrice;
    item.comment = readOptionalString(json, "comment");
    return item;
}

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
