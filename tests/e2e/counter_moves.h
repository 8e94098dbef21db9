#pragma once

#include "e2e/day_ledger.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace e2e {

class Day;

// What a cashier does on more than one stage, through the register's own screens.

// Rings up `itemName` through the modifier picker: each "<group id>_<value id>"
// of `choices` tapped in its group, `note` typed, then confirmed.
void ringUpWithOptions(Day& day, const QString& itemName, const QStringList& choices, const QString& note = {});
// A takeaway in the ticket: a lemonade, then `rotis` rotis.
void ringUpALemonadeAndRotis(Day& day, int rotis);
// Fires the ticket to the kitchen; the round number the success stage shows.
int fireRound(Day& day);
// The number of the order the success stage names, as shown ("#1001" in
// "Order #1001 ...", "#OFFLINE-1-101" for one the back end has not numbered yet).
QString shownOrderNumber(Day& day, const QString& titleName);
// The server's number of the order the success stage names ("Order #1001 ...").
qint64 shownOrderId(Day& day, const QString& titleName);
// Which orders the hub lists: the open shift's, or all of the day's (an
// earlier shift's, another terminal's too). It keeps the one it was left on.
enum class HubScope { currentShift, allToday };

// Opens the orders hub on `orderId`'s detail.
void openInOrdersHub(Day& day, qint64 orderId);
// The same, the hub first switched to `scope`.
void openInOrdersHub(Day& day, qint64 orderId, HubScope scope);
// Opens the orders hub on the one order that `search` finds, whose detail is
// titled "Order <orderNumber>" ("#OFFLINE" stands for any offline number).
void openInOrdersHub(Day& day, const QString& search, const QString& orderNumber);
// Back to the register from the orders hub.
void leaveOrdersHub(Day& day);
// Brings `orderId` back into the register's ticket from the orders hub.
void recallToRegister(Day& day, qint64 orderId);
// Brings the one order that `search` finds back into the register's ticket.
void recallToRegister(Day& day, const QString& search, const QString& orderNumber);
// A dine-in tab for `table` (a kebab and a roti) fired as its first round,
// then brought back into the ticket from the orders hub, as a cashier does to
// add to it or settle it; in the day's ledger under `label`. Its order number.
qint64 fireATabAndRecallIt(Day& day, const QString& table, const QString& label);
// Types an amount on the checkout's cash pad, key by key.
void tenderCash(Day& day, double amount);
// At the checkout: the cash tender shows `sale`'s total payable, takes
// `sale.tendered` and settles; the success stage shows its change.
void payInCash(Day& day, const Sale& sale);
// Where a sale's receipt goes: this run's cashier printer, or the first run's,
// whose address a restarted run keeps in its settings and whose jobs it never sees.
enum class Receipt { onThisRunsPrinter, onTheFirstRunsPrinter };
// At the checkout, the back end answering: `sale` paid in cash as payInCash
// pays it; the sale, under the back end's number, in the day's ledger, its
// receipt off this run's printer when it goes there, and the ticket cleared
// for the next.
Sale settleByCash(Day& day, Sale sale, Receipt receipt = Receipt::onThisRunsPrinter);
// Types `pin` on the manager dialog's pad once it asks.
void typeManagerPin(Day& day, const QString& pin);
// Types the manager's PIN on the dialog while the back end answers.
void approveOnline(Day& day);
// What a unit of `price` gives back, sold in cash without a discount.
double cashRefundOf(double price);
// A takeaway of a lemonade and `rotis` rotis, settled in cash online with
// `handedOver`: the sale, under the back end's number, in the day's ledger.
Sale sellATakeawayByCash(Day& day, int rotis, double handedOver, Receipt receipt = Receipt::onThisRunsPrinter);
// Refunds one unit of the line `line` (the first is 0) of the cash sale the
// orders hub shows: the dialog comes to `refund`, `approve` answers the
// manager's PIN dialog, the refund's receipt lists `itemName`, and the day's
// ledger pays `refund` out of the drawer. The dialog's picture is kept as
// `pictureName` when one is given.
void refundOneUnitInCash(Day& day, qint64 orderId, int line, const QString& itemName, double refund,
                         const std::function<void()>& approve, const QString& pictureName = {});
// Voids the order the orders hub shows, `approve` answering the manager's
// PIN dialog, and writes the void of `orderId` in the day's ledger once the
// hub shows it voided.
void voidShownOrder(Day& day, qint64 orderId, const std::function<void()>& approve);

} // namespace e2e
