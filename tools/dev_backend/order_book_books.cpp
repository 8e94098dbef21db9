// The order book written out whole and read back, so that a restarted back end
// goes on with the same orders, stock and numbering.
#include "dev_backend/order_book.h"

#include "dev_backend/replies.h"

namespace dev_backend {

Json OrderBook::books() const
{
    Json unitsTaken = Json::object();
    for (auto units = _unitsTaken.cbegin(); units != _unitsTaken.cend(); ++units) {
        unitsTaken[std::to_string(units.key())] = units.value();
    }
    Json givenBackElsewhere = Json::array();
    for (const GivenBackElsewhere& given : _givenBackElsewhere) {
        givenBackElsewhere.push_back(Json{{"order_id", given.orderId},
                                          {"shift_id", given.shiftId ? Json(*given.shiftId) : Json()},
                                          {"amount", given.amount},
                                          {"is_cash", given.isCash},
                                          {"is_void", given.isVoid}});
    }
    return Json{{"orders", _orders},
                {"given_back_elsewhere", std::move(givenBackElsewhere)},
                {"first_replies", replies::toBooks(_firstReplies)},
                {"units_taken", std::move(unitsTaken)},
                {"next_order_id", _nextOrderId},
                {"next_line_id", _nextLineId},
                {"next_batch_id", _nextBatchId}};
}

// Read into a copy, so a bad file leaves this book as it was.
void OrderBook::restoreBooks(const Json& books)
{
    OrderBook restored = *this;
    restored._orders = books.at("orders").get<std::vector<Json>>();
    restored._byClientUuid.clear();
    for (std::size_t index = 0; index < restored._orders.size(); ++index) {
        restored._indexByClientUuid(restored._orders[index], index);
    }
    restored._unitsTaken.clear();
    for (const auto& [menuId, units] : books.at("units_taken").get_ref<const Json::object_t&>()) {
        restored._unitsTaken.insert(std::stoll(menuId), units.get<qint64>());
    }
    // Books written before money given back was booked to shifts hold none.
    restored._givenBackElsewhere.clear();
    for (const Json& given : books.value("given_back_elsewhere", Json::array())) {
        const Json& shiftId = given.at("shift_id");
        restored._givenBackElsewhere.push_back(
            {.orderId = given.at("order_id").get<qint64>(),
             .shiftId = shiftId.is_null() ? std::nullopt : std::optional<qint64>(shiftId.get<qint64>()),
             .amount = given.at("amount").get<double>(),
             .isCash = given.at("is_cash").get<bool>(),
             .isVoid = given.at("is_void").get<bool>()});
    }
    restored._firstReplies = replies::fromBooks(books.at("first_replies"));
    restored._nextOrderId = books.at("next_order_id").get<qint64>();
    restored._nextLineId = books.at("next_line_id").get<qint64>();
    restored._nextBatchId = books.at("next_batch_id").get<qint64>();
    *this = std::move(restored);
}

} // namespace dev_backend
