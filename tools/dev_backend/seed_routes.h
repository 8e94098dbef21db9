#pragma once

#include "core/utils/json.h"
#include "dev_backend/order_book.h"
#include "dev_backend/recorded_request.h"
#include "dev_backend/scripted_reply.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace dev_backend {

// The back end's own behaviour over its seed data (one restaurant, its staff, menu
// and customers). Routes are a table; a new route is one row and its handler.
class SeedRoutes {
public:
    SeedRoutes();

    // The answer for `path` (relative to the API prefix), or nothing when no route has it.
    std::optional<ScriptedReply> answer(const RecordedRequest& request, const QString& path);
    // Answer a request repeated under its idempotency key with 409 instead of the first answer.
    void setConflictOnRepeatedKey(bool isConflict);
    // How a batch of offline orders that resends held orders is answered.
    void setResentOrdersAnswer(ResentOrdersAnswer answer);
    // The idle time, in seconds, after which later bootstraps tell the register to lock.
    void setAutoLockTimeout(int seconds);
    // Points the seed's printers on `seedPort` at `port`.
    void moveSeedPrinter(quint16 seedPort, quint16 port);

    // The books: orders, shifts, customers, ledgers, stock, approvals, the
    // answers given under idempotency keys and every number handed out next.
    // `restoreBooks` reads what `books()` wrote and throws (changing nothing)
    // on anything else. Printers and the switches set for tests are not books.
    Json books() const;
    void restoreBooks(const Json& books);

private:
    // A request repeated under its "X-Idempotency-Key" gets the first success
    // again (or 409, when so switched) and changes nothing; requests without
    // the key always run.
    ScriptedReply _answerOnce(const RecordedRequest& request, const QString& path,
                              const std::function<ScriptedReply()>& handle);

    using Handler = ScriptedReply (SeedRoutes::*)(const RecordedRequest& request, const QStringList& captures);
    struct Route {
        const char* method;
        const char* pattern;
        Handler handler;
    };
    static const Route _routes[];

    ScriptedReply _login(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _staffPin(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _managerPin(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _bootstrap(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _catalog(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _affinities(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _currentShift(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _openShift(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _closeShift(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _cashDrop(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _xReport(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _handoverShift(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _closeWaste(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _customers(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _createCustomer(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _customer(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _updateCustomer(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _khataLedger(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _settleKhata(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _khataAuthRequest(const RecordedRequest& request, const QStringList& captures);
    Json* _customerOf(const QStringList& captures);
    Json* _customerWithId(qint64 id);
    // The customer an order's "customer" block names by "id" or "customer_id".
    Json* _saleCustomerOf(const Json& customerBlock);
    // A house-credit sale at or above the seed's threshold needs the
    // customer's approval (or a manager's PIN); the refusal, if any.
    std::optional<ScriptedReply> _houseCreditRefusal(const RecordedRequest& request);
    // The customer a stored order was sold to.
    Json* _orderCustomerOf(const Json& order);
    // Whether the customer's ledger holds the charge of order `orderId`.
    bool _isCharged(const Json& customer, const Json& orderId);
    // The customer's balance and ledger take the charge of a house-credit
    // order, once per order, at `chargedAt`.
    void _chargeHouseCredit(const Json& order, const QString& chargedAt);
    // A void or refund of a house-credit order that was charged lowers its
    // customer's balance by `amount`, with a "refund_credit" entry in the ledger.
    void _returnHouseCredit(const Json& order, double amount, const char* reason);
    // The customer's ledger, newest entry first.
    Json& _ledgerOf(const Json& customer);
    // A house-credit entry for an order: `amount`, `tax` of it, moving what
    // the customer owes by `owedChange` at `createdAt`; `notes` where there are any.
    struct OrderEntry {
        const char* type;
        qint64 orderId;
        double amount;
        double tax;
        double owedChange;
        QString createdAt;
        std::optional<std::string> notes = {};
    };
    // Moves the customer's balance and puts the entry at the top of their
    // ledger; yields it there, for the caller's own fields.
    Json& _addOrderEntry(Json& customer, const OrderEntry& fields);
    ScriptedReply _switchLocation(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _createApproval(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _approvalStatus(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _cancelApproval(const RecordedRequest& request, const QStringList& captures);
    // A new approval in `_approvals`: "pending" for two polls, then `outcome`
    // ("approved" by the seed's manager, or "rejected"). Yields its id.
    qint64 _openApproval(const std::string& outcome);
    Json* _approvalOf(const QStringList& captures);
    // The manager who approved the approval named by a "REMOTE_<id>" PIN.
    const Json* _remoteApprover(const QString& pin) const;

    ScriptedReply _createOrder(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _listOrders(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _orderDetails(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _settleOrder(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _fireOrder(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _voidOrder(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _refundOrder(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _provisionalBill(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _validateCoupon(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _syncOrders(const RecordedRequest& request, const QStringList& captures);

    ScriptedReply _printerTopology(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _registerPrinter(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _updatePrinter(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _saveTerminalPrinterConfig(const RecordedRequest& request, const QStringList& captures);
    ScriptedReply _routeStation(const RecordedRequest& request, const QStringList& captures);

    bool _isPinOf(const Json& staff, const QString& pin) const;
    const Json* _staffMember(const Json& id) const;
    const Json* _managerWithPin(const QString& pin) const;
    // The shift, its figures brought up to date while it is open.
    Json* _shiftOf(const QStringList& captures);
    Json* _openShiftOf(int terminalId);
    // The shift open on the terminal that sent `request`, which a void or
    // refund it sends is booked to; none when none is.
    std::optional<qint64> _openShiftIdOf(const RecordedRequest& request);
    // Cash taken for a house-credit debt goes into the drawer of the shift
    // open on the terminal that sent `request`; with none open, nowhere.
    void _takeSettlementCash(const RecordedRequest& request, double amount);
    // The shift's takings and order counts from the orders it holds, while it is open.
    void _tally(Json& shift);
    // A shift opened at `openedAt`, its business date that day.
    Json& _startShift(int terminalId, qint64 userId, const std::string& userName, double openingFloat,
                      const QString& openedAt);
    Json _shiftReport(const Json& shift) const;

    Json _seed;
    OrderBook _orders;              // after _seed, which it is built from
    std::map<qint64, Json> _shifts; // every shift by id, open and closed
    // What each shift's reports count of its orders, by shift id: kept as the
    // shift closed, as its figures are.
    std::map<qint64, Json> _reportCounts;
    qint64 _nextShiftId = 41;
    qint64 _nextCashDropId = 9;
    qint64 _nextCustomerId = 503;
    qint64 _nextLedgerEntryId = 79;
    qint64 _nextApprovalId = 314;                        // manager and customer approvals share the numbers
    std::map<qint64, Json> _approvals;                   // by id, with their status and poll count
    std::map<QString, ScriptedReply> _idempotentReplies; // by method, path and idempotency key
    bool _isConflictOnRepeatedKey = false;
    std::map<qint64, Json> _terminalPrinterConfigs; // printer roles saved, by terminal id
};

} // namespace dev_backend
