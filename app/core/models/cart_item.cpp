/*
 * Converts an order line to and from JSON, prices it and decides whether a new pick belongs to it.
 * The price is held without the options but travels in JSON with them, so reading subtracts what
 * writing adds back, and the two must stay mirrored.
 */
#include "core/models/cart_item.h"

#include "core/utils/json_read.h"
#include "core/utils/money.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The options' share of one unit, unrounded: 1.50 taken twice and 0.75 once make 3.75.
double optionsPrice(const QList<SelectedOption>& options)
{
    double sum = 0;
    for (const SelectedOption& option : options) {
        sum += option.price * static_cast<double>(option.quantity);
    }
    return sum;
}

// Sorting makes the order of choosing irrelevant, while repeated entries are kept and still count.
std::vector<std::pair<qint64, qint64>> optionMultiset(const QList<SelectedOption>& options)
{
    std::vector<std::pair<qint64, qint64>> entries;
    entries.reserve(static_cast<std::size_t>(options.size()));
    for (const SelectedOption& option : options) {
        entries.emplace_back(option.optionValueId, option.quantity);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

CartItem CartItem::fromJson(const Json& json)
{
    using namespace JsonRead;
    CartItem item;
    item.lineId = readString(json, "line_id");
    item.menuId = readInt(json, {"menu_id", "id"});
    item.name = readString(json, "name");
    item.quantity = readInt(json, "quantity", 1);
    item.selectedOptions = readObjectList<SelectedOption>(json, "selected_options", SelectedOption::fromJson);
    // Needs the options read first. A price of 12.50 with options worth 2.50 is held as 10.00, and
    // unitPrice gives 12.50 again.
    item.price = money::round2(readDouble(json, "price") - optionsPrice(item.selectedOptions));
    item.comment = readOptionalString(json, "comment");
    item.isFired = readBool(json, "is_fired");
    item.orderBatchId = readOptionalInt(json, "order_batch_id");
    item.batchNumber = readOptionalInt(json, "batch_number");
    item.isCustom = readBool(json, "is_custom");
    return item;
}

Json CartItem::toJson() const
{
    Json json;
    json["line_id"] = lineId;
    json["menu_id"] = menuId;
    json["id"] = menuId;
    json["name"] = name;
    json["price"] = unitPrice();
    json["quantity"] = quantity;
    json["comment"] = comment;
    json["is_fired"] = isFired;
    json["order_batch_id"] = orderBatchId;
    json["batch_number"] = batchNumber;
    json["is_custom"] = isCustom;
    Json options = Json::array();
    for (const SelectedOption& option : selectedOptions) {
        options.push_back(option.toJson());
    }
    json["selected_options"] = std::move(options);
    return json;
}

CartItem CartItem::copyWith(const CartItemChanges& changes) const
{
    CartItem copy = *this;
    copy.quantity = changes.quantity.value_or(quantity);
    copy.isFired = changes.isFired.value_or(isFired);
    // An empty change means keep, so a copy can gain or replace a batch but can't lose one.
    if (changes.orderBatchId) {
        copy.orderBatchId = changes.orderBatchId;
    }
    if (changes.batchNumber) {
        copy.batchNumber = changes.batchNumber;
    }
    return copy;
}

bool CartItem::isSentToKitchen() const
{
    return isFired || orderBatchId.has_value();
}

double CartItem::unitPrice() const
{
    return money::round2(price + optionsPrice(selectedOptions));
}

double CartItem::totalPrice() const
{
    // The unit price is rounded before multiplying, so the total agrees with the price per unit: 3
    // at 4.25 make 12.75.
    return money::round2(unitPrice() * static_cast<double>(quantity));
}

bool CartItem::matchesCustomization(qint64 otherMenuId, const QList<SelectedOption>& options,
                                    const std::optional<QString>& instructions) const
{
    // A custom line never matches, whatever its menu id.
    if (isCustom || menuId != otherMenuId) {
        return false;
    }
    // A missing comment equals a blank one, and outer blanks are ignored; letter case still
    // counts.
    if (comment.value_or(QString()).trimmed() != instructions.value_or(QString()).trimmed()) {
        return false;
    }
    // The same value chosen twice as often is another line, not this one.
    return options.size() == selectedOptions.size() && optionMultiset(options) == optionMultiset(selectedOptions);
}
