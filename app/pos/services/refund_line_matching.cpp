/*
 * Rewrites the "order_menu_id" of queued items to the server id of a stored line, trying the
 * item's own id, then its position in the list, then its catalogue id. The taken marks last for
 * one call, so items that share a catalogue id spread over different lines in item order.
 */
#include "pos/services/refund_line_matching.h"

#include "pos/services/outbox_payload.h"

#include <optional>
#include <vector>

namespace {

// The catalogue id a stored line carries, as received: a number or a digit text.
std::optional<qint64> catalogueIdOf(const OrderItemDetail& line)
{
    return line.id ? OutboxPayload::wholeNumber(*line.id) : std::nullopt;
}

std::optional<qsizetype> lineWithServerId(const QList<OrderItemDetail>& lines, qint64 serverLineId)
{
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (lines[index].orderMenuId == serverLineId) {
            return index;
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> firstUntakenWithCatalogueId(const QList<OrderItemDetail>& lines,
                                                     const std::vector<bool>& isTaken, qint64 catalogueId)
{
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (!isTaken[std::size_t(index)] && lines[index].orderMenuId >= 1
            && catalogueIdOf(lines[index]) == catalogueId) {
            return index;
        }
    }
    return std::nullopt;
}

} // namespace

namespace RefundLineMatching {

Json matchLines(Json items, const QList<OrderItemDetail>& lines)
{
    std::vector<bool> isTaken(std::size_t(lines.size()), false);
    for (Json& item : items) {
        if (!item.is_object()) {
            continue;
        }
        const qint64 serverLineId = OutboxPayload::integer(item, "order_menu_id");
        // Read before a match overwrites "order_menu_id", which stands in for an absent "menu_id".
        const qint64 catalogueId = OutboxPayload::optionalInteger(item, "menu_id").value_or(serverLineId);
        std::optional<qsizetype> match;
        if (serverLineId >= 1) {
            match = lineWithServerId(lines, serverLineId);
        }
        const std::optional<qint64> position = OutboxPayload::optionalInteger(item, "line_index");
        if (!match && position && *position >= 0 && *position < lines.size() && lines[*position].orderMenuId >= 1) {
            match = qsizetype(*position);
        }
        if (!match) {
            match = firstUntakenWithCatalogueId(lines, isTaken, catalogueId);
        }
        if (match) {
            // Matches by id or position are marked too, so a later catalogue search skips them.
            isTaken[std::size_t(*match)] = true;
            item["order_menu_id"] = lines[*match].orderMenuId;
        }
    }
    return items;
}

} // namespace RefundLineMatching
