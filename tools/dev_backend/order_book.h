#pragma once

#include "core/utils/json.h"
#include "dev_backend/recorded_request.h"
#include "dev_backend/scripted_reply.h"

#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace dev_backend {

// How a batch of offline orders that resends orders already held is answered.
enum class ResentOrdersAnswer {
    duplicate,           // 200: each held order "duplicate" with its ids, the others taken
    conflict,            // 409 and nothing done, without saying which orders are held
    conflictWithResults, // 409 and nothing done, each held order listed "duplicate" with its ids
};

// The back end's orders: created, settled, fired in rounds, voided and refunded,
// priced by the rule the register stores orders with, and its coupons. A request
// repeated under an idempotency key (or an order repeated under its client key)
// gets the first answer again and changes nothing. A voided order is never
// settled, fired or refunded again: 422 "ORDER_VOIDED", with the text the
// register shows.
//
// A void or refund is booked to the shift open on the terminal that sent it.
// Booked to a shift other than the order's own (or to none), the order's shift
// keeps its sales, and what a cash order gave back comes off the booking
// shift's drawer and counts in its refunds.
class OrderBook {
public:
    // What the order book asks of the rest of the back end.
    struct Hooks {
        std::function<bool(const QString& pin)> isManagerPin;
        // The name of the staff member with id `staffId`; empty when unknown.
        std::function<QString(const Json& staffId)> staffName;
        // House-credit order `order`, sold or settled at `chargedAt`, is
        // charged to its customer; the same order again changes nothing.
        std::function<void(const Json& order, const QString& chargedAt)> chargeCredit;
        // A void or refund of house-credit order `order` gives `amount` back
        // to its customer's balance; `reason` says which ("Void", "Refund").
        std::function<void(const Json& order, double amount, const char* reason)> returnCredit;
    };

    // `tax` is the bootstrap's tax map, `coupons` the seed's coupon list.
    OrderBook(Json tax, Json coupons, Hooks hooks);

    ScriptedReply create(const RecordedRequest& request);
    ScriptedReply list(const RecordedRequest& request);
    ScriptedReply details(const QString& id);
    ScriptedReply settle(const RecordedRequest& request, const QString& id);
    ScriptedReply fire(const RecordedRequest& request, const QString& id);
    // `bookedShiftId`: the shift open on the sending terminal, none when none is.
    ScriptedReply voidOrder(const RecordedRequest& request, const QString& id, std::optional<qint64> bookedShiftId);
    ScriptedReply refund(const RecordedRequest& request, const QString& id, std::optional<qint64> bookedShiftId);
    ScriptedReply provisionalBill(const QString& id);
    ScriptedReply validateCoupon(const RecordedRequest& request);
    // Whether `id` names an order that was voided.
    bool isVoided(const QString& id) const;
    // Orders queued offline, in one batch: each is created once by its client
    // key, a repeat answered "duplicate" with the ids it has (or as switched).
    // A repeat that now says it was voided voids the order held, once.
    ScriptedReply sync(const RecordedRequest& request);
    void setResentOrdersAnswer(ResentOrdersAnswer answer);
    // What the orders of shift `shiftId` come to, in the back end's own keys.
    // "summary": what a shift summary shows of them: the takings by tender, net
    // of refunds ("cash_sales", "digital_sales" for card and other tenders,
    // "khata_sales"), and the orders placed, settled and still open
    // ("total_orders_count", "settled_orders_count", "unsettled_count",
    // "unsettled_total"). "report": what the X- and Z-reports add: "total_orders"
    // and the counts and amounts of the shift's own voided, refunded and
    // discounted orders, and "other_shifts_cash_back", what the shift's drawer
    // gave back for other shifts' cash orders (in none of its sales or refunds).
    Json booksOf(qint64 shiftId) const;
    // A handover: the orders still open move to the incoming cashier's shift.
    void moveOpenOrders(qint64 fromShiftId, qint64 toShiftId);
    // A waste close: every order of the shift still open is voided, nothing
    // restocked. Yields how many.
    qint64 voidOpenOrders(qint64 shiftId);
    // The units of catalogue item `menuId` the orders took out of stock, less
    // what refunds and voids marked for restock put back.
    qint64 unitsTakenOf(qint64 menuId) const;

    // Everything the book has recorded, as JSON, and the book made again from
    // it. `restoreBooks` throws the JSON library's error when `books` is not
    // what `books()` wrote.
    Json books() const;
    void restoreBooks(const Json& books);

private:
    // Runs `handle` once per key; a success is replayed for the same key.
    ScriptedReply _once(const QString& key, const std::function<ScriptedReply()>& handle);
    using KnownOrderHandler = std::function<ScriptedReply(Json& order, const Json& body)>;
    // `handle` once per idempotency key, on the order `id` names with the
    // request's body; an unknown order is refused 404, a voided one 422 with
    // `voidedMessage`.
    ScriptedReply _onStandingOrder(const RecordedRequest& request, const QString& id, const char* voidedMessage,
                                   const KnownOrderHandler& handle);
    const Json* _find(const QString& id) const;
    Json* _find(const QString& id);
    Json* _findByClientUuid(const QString& clientUuid);
    // Order `order`, at `index` of `_orders`, is found by its client key
    // unless an earlier order holds that key.
    void _indexByClientUuid(const Json& order, std::size_t index);

    // Adds the order `body` describes as the last of `_orders`; the refusal
    // when it cannot be taken.
    std::optional<ScriptedReply> _addNew(const Json& body);
    ScriptedReply _settleKnown(Json& order, const Json& body);
    // A house-credit order that was sold and stands (not voided) is charged,
    // at `chargedAt`: a sale when it was made, a settlement now.
    void _chargeIfHouseCredit(const Json& order, const QString& chargedAt);
    ScriptedReply _fireKnown(Json& order, const Json& body);
    // Voids `order` as a void does: out of the shift's sales, the units not
    // refunded back in stock when `isRestocked`, and the house credit it was
    // charged given back less what its refunds gave back. An order voided
    // already is left as it is.
    void _voidKnown(Json& order, bool isRestocked, std::optional<qint64> bookedShiftId);
    ScriptedReply _refundKnown(Json& order, const Json& body, std::optional<qint64> bookedShiftId);
    // Money `order` gave back, booked to `bookedShiftId`: kept when that is
    // not the order's own shift.
    void _bookGivenBack(const Json& order, std::optional<qint64> bookedShiftId, double amount, bool isVoid);
    Json _syncOne(const Json& order);
    // The 409 a batch that resends held orders gets instead, when so switched.
    std::optional<ScriptedReply> _refuseResent(const Json& orders) const;

    // A line the order did not hold yet: stored, and its units taken from stock.
    Json _storedLine(const Json& cartLine, std::optional<qint64> batchId, std::optional<qint64> batchNumber);
    void _restock(const Json& line, qint64 units);
    void _reprice(Json& order, const Json& coupon, const Json& manualDiscount);
    // What the customer handed over: the tender the register sent, else the total.
    static void _takeTender(Json& order, const Json& body);
    double _taxRate(const QString& tender) const;

    Json _tax;
    Json _coupons;
    Hooks _hooks;
    std::vector<Json> _orders;                 // in creation order
    QHash<QString, std::size_t> _byClientUuid; // the first of `_orders` with each client key
    std::map<QString, ScriptedReply> _firstReplies;
    QHash<qint64, qint64> _unitsTaken; // by catalogue item id
    qint64 _nextOrderId = 1001;
    qint64 _nextLineId = 5001;
    qint64 _nextBatchId = 56;
    ResentOrdersAnswer _resentOrdersAnswer = ResentOrdersAnswer::duplicate;

    // Money an order gave back in a shift other than its own (`shiftId`,
    // none for no shift): that shift's drawer paid it.
    struct GivenBackElsewhere {
        qint64 orderId = 0;
        std::optional<qint64> shiftId;
        double amount = 0;
        bool isCash = false;
        bool isVoid = false; // else a refund
    };
    std::vector<GivenBackElsewhere> _givenBackElsewhere; // in the order given
};

} // namespace dev_backend
