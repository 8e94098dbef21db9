#pragma once

#include "core/models/create_order_payload.h"
#include "core/storage/db.h"
#include "core/utils/json.h"
#include "pos/repositories/local_order_model.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_pricing.h"
#include "pos/repositories/saved_order.h"
#include "pos/repositories/shift_keys.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Money an operation moved in the drawer and on a customer's house credit, so
// that a call the back end refuses can move exactly that back.
struct TillEffects {
    double drawer = 0;                 // signed amount added to the open shift's drawer
    std::optional<qint64> shiftRowKey; // that shift's row, when read with the change
    // Of the cash the drawer gave back, what that shift keeps apart: paid for
    // an order another shift took (set only with `shiftRowKey`).
    double cashForOtherShifts = 0;
    double credit = 0; // signed amount added to the customer's balance
    std::optional<qint64> customerId;
    std::optional<QString> customerClientUuid;

    TillEffects reversed() const;
    // Worker side: moves the money in the caller's transaction.
    void apply(Db& database, const QString& now) const;
};

// The shift an order belongs to. A shift of this terminal is known by its
// local row key, and by the back end's id once the back end numbered it; the
// row key is recorded on the order but never sent as a shift id.
struct OrderShift {
    ShiftKeys keys;                     // the order row's `local_shift_id` and `server_shift_id`
    std::optional<qint64> namedShiftId; // the order row's `shift_id`
    std::optional<qint64> sentShiftId;  // a back-end shift id, the only kind sent
    bool isLocalOnly = false;           // the order's shift has no back-end id yet
    std::optional<qint64> openShiftId;  // `local_shift_id` of queued payloads
    std::optional<QString> openShiftUuid;
};

// A checkout prepared before anything is written: the row, its outbox row and
// what the back end will be sent.
struct CheckoutDraft {
    CreateOrderPayload request; // its shift named by the back end's id, else none
    OrderPrice price;
    LocalOrderModel row;
    bool drawsDailySeq = false; // the row is numbered for the day when it is written
    QString actionType;         // "order_create" or "order_checkout"
    QString outboxClientUuid;   // also the idempotency key
    Json outboxPayload = Json::object();
    QString path;               // the back-end call
    Json body = Json::object(); // its body
    qint64 knownOrderId = 0;    // the server id when the reply names none
    bool isQueuedOnly = false;  // no call: the outbox delivers it once the shift, or the order, has its id
    TillEffects till;
};

// What a checkout reads before it prices and writes.
struct CheckoutBasis {
    double taxRate = 0;
    std::optional<LocalOrderModel> stored; // the order the checkout continues
    std::optional<SqlRow> storedRow;       // that order's row as read, which the write replaces
    std::optional<ShiftRows::ActiveKeys> openShift;
    bool isCreationHeld = false; // that order has no id yet, and a pass has its creation in hand or sent it
};

// What a checkout takes from the event loop's side: the time it happens at and
// the terminal's number.
struct CheckoutMoment {
    QDateTime now;
    QString nowText; // local time, as rows store it
    qint64 terminalNumber = 1;
};

// What storing a checkout wrote: the draft with its row as numbered, and what
// the row replaced.
struct StoredCheckout {
    CheckoutDraft draft;
    SavedOrder saved;
};
