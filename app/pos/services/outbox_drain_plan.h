#pragma once

#include "pos/repositories/outbox_item.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// How a drain pass orders the queue: shift epochs, the five dependency tiers
// of an epoch, and the retry gate. Rules over rows as read; nothing is sent here.
namespace OutboxDrainPlan {

constexpr int firstTier = 1;
// New customers, then customer edits.
constexpr int customersTier = 2;
// New orders, which go together in one batch. They and every tier after them
// go only under their shift.
constexpr int newOrdersTier = 3;
constexpr int lastTier = 5;

// The kinds of row that end a shift: "shift_close", "shift_close_waste" and
// "shift_handover".
const QStringList& closingActionTypes();
// Every kind of row a drain pass sends, tier by tier.
QStringList sentActionTypes();

// A row that never failed, or was never stamped, goes at once. A failed row
// waits 4, 8, 16 and 32 s after its last attempt, then 60 s for as long as it
// keeps failing: transient failures are retried until the back end recovers.
bool isEligibleForRetry(const OutboxItem& row, const QDateTime& now);

// Work of one shift reaches the back end before the next shift opens. With
// fewer than two "shift_open" rows and no closing row ("shift_close",
// "shift_close_waste", "shift_handover") before another row, the queue is one
// epoch. Otherwise each "shift_open" starts an epoch and each closing row ends
// one; a later row that names the shift a closing row ends (by its
// `shift_uuid`, or its `local_shift_id` where either row lacks a key) goes
// into that closing row's epoch: a tab of the departing shift queued again
// after an offline handover must reach the back end before the handover moves
// the open orders. An epoch holds at most one closing row. The rows are moved
// into the epochs: each holds its payload.
QList<QList<OutboxItem>> partitionIntoEpochs(QList<OutboxItem> rows);

// The client key of the closing row that ends `epoch`, if one does.
std::optional<QString> closingRowOf(const QList<OutboxItem>& epoch);

// The client keys of the rows of `epoch` that must reach the back end before
// its closing row goes: every row of the tiers before the closings. None when
// no closing row ends the epoch.
QSet<QString> workBeforeClosing(const QList<OutboxItem>& epoch);

// Moves the rows of tier `tier` out of `epoch` (rows of other tiers stay) and
// returns those the tier sends, in the order it sends them, those held back by
// the retry gate left out. Moved, not copied: a tier of new orders holds two
// hundred payloads. The tiers: 1 shift openings; 2 new customers, then
// customer edits; 3 new orders; 4 rounds, voids, refunds, settlements, cash
// drops, credit settlements; 5 waste closes, then the other closings. Other
// action types belong to no tier. A row that `holds` (client key to moment)
// holds beyond `now` is left out with every row the tier would send after it:
// the back end asked to wait.
QList<OutboxItem> takeTierRows(QList<OutboxItem>& epoch, int tier, const QDateTime& now,
                               const QHash<QString, QDateTime>& holds = {});

// Whether any row of `epoch` belongs to a tier after `tier`, gated or not.
bool hasRowsAfterTier(const QList<OutboxItem>& epoch, int tier);

// The client key of the shift opening of `epoch`, if it holds one.
std::optional<QString> openingRowOf(const QList<OutboxItem>& epoch);

// No sale, refund or settlement may reach the back end outside its shift.
// While `opening`, as read after it was tried, still waits to be sent
// ("pending" or "failed"), drops from `epoch` the rows of the new orders' tier
// and the tiers after it that must not go before it, which wait for a later
// pass: those that name its shift (by its key, or by `localShiftId`, the local
// row of that shift) and those queued after it. An opening sent or given up
// holds nothing back.
void holdBackBehindOpening(QList<OutboxItem>& epoch, const OutboxItem& opening, std::optional<qint64> localShiftId);

// The queued row whose sending gives a row the server id it waits for: the
// creation of its order, the opening of its shift (for a shift taken over
// here, the handover that opened it) or the creation of its customer.
enum class Parent { order, shift, customer };

// How a row ends without being sent: the status it takes and the error text
// it keeps.
struct Ending {
    QString status;
    std::optional<QString> message;

    bool operator==(const Ending&) const = default;
};

// How a row of `actionType` that waits for a `parent` row standing at
// `parentStatus` ends, because that parent will never be sent; none while it
// still may be. Work on an order withdrawn before it was sent is withdrawn
// with it (a void of it has nothing left to do); work waiting for an order,
// shift or customer given up is given up with it.
std::optional<Ending> endingFor(Parent parent, const QString& actionType, const QString& parentStatus);

} // namespace OutboxDrainPlan
