#pragma once

#include "e2e/day_ledger.h"

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace e2e {

class Day;

// What a cashier does while the back end is away, on more than one stage.

// The back end gone and the link down: the register says it is offline.
void goOffline(Day& day);
// The same where no register shows (the PIN pad, the shift gate).
void takeTheBackEndAndTheLinkAway(Day& day);
// The register's top bar says it is offline (with the work it has counted queued).
void expectOfflineBadge(Day& day);
// Types the manager's PIN on a dialog that says it checks it on this register.
void approveOffline(Day& day);
// Settles the ticket, of `subtotal` before tax, by cash: the sale, under the
// offline number the success stage gives it, in the ledger. Its receipt
// lists each of `itemNames`.
Sale settleOfflineByCash(Day& day, qint64 standIn, double subtotal, double handedOver, const QStringList& itemNames);
// The back end and the link back: the register drains its queue on its own.
void reconnectAndWaitForTheDrain(Day& day);
// The link back, the back end already listening: the register drains its queue on its own.
void bringTheLinkBackAndWaitForTheDrain(Day& day);
// The orders of the back end's `orders` whose total is `total`: how the day
// finds a sale rung up offline once the back end has numbered it.
QList<Json> ordersTotalling(const Json& orders, double total);
// The top bar's outbox sheet, open and listing its rows.
QWidget& openTheOutboxSheet(Day& day);
// The rows the open outbox sheet lists, each as its labels' texts joined by
// " | ", its status last ("Pending", "Retry 2", "Synced").
QStringList listedOutboxRows(const QWidget& sheet);
// Nothing of the day waits in the queue, and nothing was given up: the
// outbox sheet says so (its picture kept as `pictureName`).
void expectAnEmptyOutbox(Day& day, const QString& pictureName);
// Closes the outbox sheet as a cashier does: a tap on the dimmed screen around it.
void closeTheOutboxSheet(Day& day, QWidget& sheet);

} // namespace e2e
