#pragma once

#include "core/models/order_item_detail.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// The lines of a stored order (`local_orders.items_json`). They were written
// by different hands (cart lines, back-end lines, refund updates), so keys are
// read leniently: a value of another kind than expected counts as missing.
namespace StoredOrderLines {

// The stored text as a JSON list; a JSON null reads as an empty list. Text
// that does not decode, or decodes to something else, throws.
Json decode(const QString& itemsJson);

// An integer (a real is truncated, a decimal text is read), else none.
std::optional<qint64> integerOf(const Json& object, const char* key);
// A number of either kind, else none.
std::optional<double> numberOf(const Json& object, const char* key);

// Every element that is a map becomes one line; other elements are skipped but
// keep their positions (a line without `id` gets its position + 1).
QList<OrderItemDetail> toDetails(const Json& lines);

// Sum of `price` × `refunded_qty` over the lines that are maps.
double refundedSum(const Json& lines);

// Gives each line the back end's line id (`order_menu_id`) from the batch
// answer's entries. Each entry is used once: first the entry whose `line_index`
// is the line's position, then each line still unmatched, in order, takes the
// first unused entry whose `menu_id` is the line's `menu_id` (else `id`, else 0).
void assignServerLineIds(Json& lines, const Json& serverLines);

} // namespace StoredOrderLines
