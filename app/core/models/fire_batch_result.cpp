/*
 * Builds the result of a kitchen round from the back end's reply and derives the order label and
 * line count from it. The round's own id and number are read before the cart, because each line is
 * converted against the half-built result and may take its round number from there. The conversion
 * also works back from the echoed unit price to the base price. The round ids kept on the lines
 * are what itemsCount compares later.
 */
#include "core/models/fire_batch_result.h"

#include "core/utils/json_read.h"
#include "core/utils/money.h"

#include <algorithm>

using namespace JsonRead;

// The catalogue id of a returned line: an integer "menu_id", else an integer
// "id", else "id" given as decimal text; 0 otherwise.
static qint64 returnedMenuId(const Json& line)
{
    // Integers under either name are tried before any text is parsed: "menu_id" as the text "7"
    // with "id" as the number 12 gives 12. Text under "menu_id" is never parsed.
    for (const char* key : {"menu_id", "id"}) {
        const Json* value = find(line, key);
        if (value != nullptr && value->is_number_integer()) {
            return toInt(*value);
        }
    }
    const Json* id = find(line, "id");
    if (id == nullptr) {
        return 0;
    }
    return parseDecimalInteger(textForm(*id)).value_or(0);
}

static CartItem returnedLine(const Json& line, qsizetype position, const FireBatchResult& round)
{
    CartItem item;
    const Json* id = find(line, "id");
    // Without a "line_id" the position keeps two lines with the same id apart, as in "12_0" and
    // "12_3". A line with no id at all gives "null_3".
    item.lineId = readTextForm(
        line, "line_id", (id != nullptr ? textForm(*id) : QStringLiteral("null")) + u'_' + QString::number(position));
    item.menuId = returnedMenuId(line);
    item.name = readTextForm(line, "name", QStringLiteral("Item"));
    item.quantity = readWholeNumber(line, "quantity", 1);
    item.selectedOptions =
        readObjectList<SelectedOption>(line, {"selected_options", "options"}, SelectedOption::fromJson);
    // The back end echoes the unit price with the options included, as it was
    // sent; the line keeps its base price so the options are not counted twice.
    double optionsPrice = 0;
    for (const SelectedOption& option : item.selectedOptions) {
        optionsPrice += option.price * static_cast<double>(option.quantity);
    }
    // An echoed 11.50 with options of 2 x 1.00 and 1 x 0.50 gives a base price of 9.00.
    item.price = money::round2(readDouble(line, "price") - optionsPrice);
    item.comment = readOptionalTextForm(line, "comment");
    item.orderBatchId = readOptionalWholeNumber(line, "order_batch_id");
    // Without the flag, a line that carries a round id counts as fired.
    item.isFired = readOptionalBool(line, "is_fired").value_or(item.orderBatchId.has_value());
    item.batchNumber = readOptionalWholeNumber(line, "batch_number");
    // A line without a round id never matches here, even when the round's id is the default 1,
    // since an empty optional is unequal to any number.
    if (!item.batchNumber.has_value() && item.orderBatchId == round.batchId) {
        item.batchNumber = round.batchNumber;
    }
    item.isCustom = readBool(line, "is_custom");
    return item;
}

FireBatchResult FireBatchResult::fromJson(const Json& reply)
{
    const Json* data = findObject(reply, "data");
    const Json& body = data != nullptr ? *data : reply;
    FireBatchResult result;
    result.batchId = readWholeNumber(body, "batch_id", 1);
    result.batchNumber = readOptionalWholeNumber(body, "batch_number");
    if (!result.batchNumber.has_value()) {
        result.batchNumber = readOptionalWholeNumber(reply, "batch_number");
    }
    result.orderId = readOptionalWholeNumber(body, "order_id");
    if (!result.orderId.has_value()) {
        result.orderId = readOptionalWholeNumber(reply, "order_id");
    }
    result.orderNumber = readOptionalString(body, {"invoice_no", "display_order_number"});
    const Json lines = readArray(body, "cart");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // One entry that is not a map ends the whole conversion, instead of being skipped and
        // leaving an order with a line missing.
        if (!lines[i].is_object()) {
            throwTypeError(lines[i], "object");
        }
        result.items.append(returnedLine(lines[i], static_cast<qsizetype>(i), result));
    }
    return result;
}

QString FireBatchResult::effectiveOrderNumber() const
{
    if (orderNumber.has_value()) {
        return *orderNumber;
    }
    // An id below 1 is treated like a missing one, so -5 gives "OFFLINE" and not "#-5".
    if (!orderId.has_value() || *orderId < 1) {
        return QStringLiteral("OFFLINE");
    }
    return QStringLiteral("#") + QString::number(*orderId);
}

qint64 FireBatchResult::itemsCount() const
{
    const auto inThisRound = std::count_if(items.begin(), items.end(),
                                           [this](const CartItem& item) { return item.orderBatchId == batchId; });
    // Lines are counted, not pieces: one line with quantity 3 adds 1.
    return inThisRound > 0 ? inThisRound : items.size();
}
