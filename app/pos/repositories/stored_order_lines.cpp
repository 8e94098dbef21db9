/*
 * Turns the stored JSON text of an order's lines into a list, reads typed line details and a
 * refund total from it, and writes the back end's line ids into it. The text first goes through
 * `decode`; the resulting list is what the other functions take. Their lookups pass through
 * `member`, and a missing, null or wrongly typed value comes back as none, so each reader chooses
 * its own default. Nothing is stored here: `assignServerLineIds` changes the caller's list in
 * place, and turning that back into text is left to the caller.
 */
#include "pos/repositories/stored_order_lines.h"

#include "core/utils/json_parse.h"
#include "core/utils/json_read.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// Present and not null.
const Json* member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    // The pointer refers into `object`, so it holds only while that object lives and is not
    // changed.
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<qint64> integerValue(const Json& value)
{
    // Asked first because the JSON library also counts unsigned numbers as integers: in the branch
    // below, a value above the qint64 maximum would wrap to a negative one instead of giving none.
    if (value.is_number_unsigned()) {
        const auto number = value.get<quint64>();
        return number <= static_cast<quint64>(std::numeric_limits<qint64>::max())
            ? std::optional<qint64>(static_cast<qint64>(number))
            : std::nullopt;
    }
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        // 2^63: the first real that no qint64 holds.
        constexpr double limit = 9223372036854775808.0;
        // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. The range is tested before the cast,
        // since casting a real that qint64 cannot hold is undefined; NaN and infinities give none.
        const double number = std::trunc(value.get<double>());
        return std::isfinite(number) && number > -limit && number < limit
            ? std::optional<qint64>(static_cast<qint64>(number))
            : std::nullopt;
    }
    if (value.is_string()) {
        return JsonRead::parseDecimalInteger(QString::fromStdString(value.get_ref<const std::string&>()));
    }
    return std::nullopt;
}

// Only JSON strings count: a number is not turned into text. An empty string is a value, so a
// caller's default does not replace it.
std::optional<QString> textOf(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    return value != nullptr && value->is_string()
        ? std::optional<QString>(QString::fromStdString(value->get<std::string>()))
        : std::nullopt;
}

OrderItemOptionDetail toOptionDetail(const Json& option)
{
    using StoredOrderLines::integerOf;
    using StoredOrderLines::numberOf;
    OrderItemOptionDetail detail;
    detail.optionValueId = integerOf(option, "option_value_id").value_or(0);
    detail.qty = integerOf(option, "qty").value_or(1);
    detail.name = textOf(option, "name").value_or(QString());
    detail.price = numberOf(option, "price").value_or(0);
    return detail;
}

QList<OrderItemOptionDetail> toOptionDetails(const Json& line)
{
    const Json* options = member(line, "selected_options");
    // `options` is read only when `selected_options` is missing or null. An empty list there, or a
    // value of another kind, ends the search and the line has no options.
    if (options == nullptr) {
        options = member(line, "options");
    }
    QList<OrderItemOptionDetail> details;
    if (options == nullptr || !options->is_array()) {
        return details;
    }
    for (const Json& option : *options) {
        if (option.is_object()) {
            details.append(toOptionDetail(option));
        }
    }
    return details;
}

OrderItemDetail toDetail(const Json& line, qint64 position)
{
    using StoredOrderLines::integerOf;
    using StoredOrderLines::numberOf;
    OrderItemDetail detail;
    detail.price = numberOf(line, "price").value_or(0);
    detail.quantity = integerOf(line, "quantity").value_or(1);
    detail.refundedQty = integerOf(line, "refunded_qty").value_or(0);
    const Json* isCustom = member(line, "is_custom");
    // Only a JSON `true` marks a custom line; 1 or "true" reads as false.
    detail.isCustom = isCustom != nullptr && isCustom->is_boolean() && isCustom->get<bool>();
    detail.comment = textOf(line, "comment");
    detail.lineId = textOf(line, "line_id");
    detail.name = textOf(line, "name").value_or(QStringLiteral("Item"));
    // Falls back to the name settled just above, so `name` has to be read first.
    detail.baseName = textOf(line, "base_name").value_or(detail.name);

    const Json* id = member(line, "id");
    // Keeps the stored id in its own JSON kind, so a text id stays text; only a line without one
    // is numbered by its position.
    detail.id = id != nullptr ? *id : Json(position + 1);
    // With `menu_id` 12 and `id` 7 but no `order_menu_id` this gives 12; with `id` 7 alone it
    // gives 7.
    detail.orderMenuId = integerOf(line, "order_menu_id")
                             .value_or(integerOf(line, "menu_id").value_or(integerOf(line, "id").value_or(0)));

    const Json* isFiredFlag = member(line, "is_fired");
    // Any one of three signs makes a line fired: the flag, a batch id or a batch number. A fired
    // line always ends with both batch fields set: the flag alone gives number 1 and id 1,
    // `batch_number` 3 alone gives id 3, and `order_batch_id` 40 alone keeps 40 with number 1. The
    // number must be settled first, because the id may copy it.
    const bool isFired = (isFiredFlag != nullptr && isFiredFlag->is_boolean() && isFiredFlag->get<bool>())
        || member(line, "order_batch_id") != nullptr || member(line, "batch_number") != nullptr;
    detail.batchNumber = integerOf(line, "batch_number");
    if (!detail.batchNumber && isFired) {
        detail.batchNumber = 1;
    }
    detail.orderBatchId = integerOf(line, "order_batch_id");
    if (!detail.orderBatchId && isFired) {
        detail.orderBatchId = detail.batchNumber;
    }
    detail.selectedOptions = toOptionDetails(line);
    return detail;
}

} // namespace

namespace StoredOrderLines {

Json decode(const QString& itemsJson)
{
    Json lines = JsonParse::parse(itemsJson.toStdString());
    if (lines.is_null()) {
        return Json::array();
    }
    if (!lines.is_array()) {
        throw std::invalid_argument("The stored order lines are not a list.");
    }
    return lines;
}

std::optional<qint64> integerOf(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    return value != nullptr ? integerValue(*value) : std::nullopt;
}

std::optional<double> numberOf(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    return value != nullptr && value->is_number() ? std::optional<double>(value->get<double>()) : std::nullopt;
}

QList<OrderItemDetail> toDetails(const Json& lines)
{
    QList<OrderItemDetail> details;
    for (std::size_t position = 0; position < lines.size(); ++position) {
        if (lines[position].is_object()) {
            details.append(toDetail(lines[position], static_cast<qint64>(position)));
        }
    }
    return details;
}

double refundedSum(const Json& lines)
{
    double sum = 0;
    for (const Json& line : lines) {
        if (line.is_object()) {
            // A price of 250 with `refunded_qty` 2 adds 500; a line lacking either value adds 0.
            sum +=
                numberOf(line, "price").value_or(0) * static_cast<double>(integerOf(line, "refunded_qty").value_or(0));
        }
    }
    return sum;
}

void assignServerLineIds(Json& lines, const Json& serverLines)
{
    std::vector<bool> isUsed(serverLines.size(), false);
    std::vector<bool> isMatched(lines.size(), false);
    const auto assign = [&](std::size_t line, std::size_t entry) {
        const std::optional<qint64> serverLineId = integerOf(serverLines[entry], "order_menu_id");
        // An entry without a readable id writes null over whatever the line held, and still uses
        // up both. A line that no entry matches keeps its old value.
        lines[line]["order_menu_id"] = serverLineId ? Json(*serverLineId) : Json(nullptr);
        isUsed[entry] = true;
        isMatched[line] = true;
    };
    const auto firstUnused = [&](const char* key, qint64 wanted) -> std::optional<std::size_t> {
        for (std::size_t entry = 0; entry < serverLines.size(); ++entry) {
            // An entry lacking `key` yields none, which equals no wanted number, not even 0.
            if (!isUsed[entry] && serverLines[entry].is_object() && integerOf(serverLines[entry], key) == wanted) {
                return entry;
            }
        }
        return std::nullopt;
    };
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (!lines[line].is_object()) {
            continue;
        }
        if (const auto entry = firstUnused("line_index", static_cast<qint64>(line))) {
            assign(line, *entry);
        }
    }
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (isMatched[line] || !lines[line].is_object()) {
            continue;
        }
        const qint64 key = integerOf(lines[line], "menu_id").value_or(integerOf(lines[line], "id").value_or(0));
        if (const auto entry = firstUnused("menu_id", key)) {
            assign(line, *entry);
        }
    }
}

} // namespace StoredOrderLines
