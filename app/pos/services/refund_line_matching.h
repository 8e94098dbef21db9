#pragma once

#include "core/models/order_item_detail.h"
#include "core/utils/json.h"

#include <QList>

// Gives queued refund items the back end's ids of the lines they refund, so a
// refund made offline names the right lines once its order is known there.
namespace RefundLineMatching {

// Each item (a map; other elements pass unchanged) takes, among the stored
// lines that have a server line id: the line with the item's own
// "order_menu_id" (1 or more), else the line at its "line_index", else the
// first line not yet taken by an earlier item whose catalogue id is the item's
// "menu_id" (absent: its "order_menu_id"). The item's "order_menu_id" becomes
// that line's id; an item matching no line keeps its value.
Json matchLines(Json items, const QList<OrderItemDetail>& lines);

} // namespace RefundLineMatching
