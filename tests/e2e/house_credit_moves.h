#pragma once

#include "e2e/day_ledger.h"

#include "core/utils/json.h"

#include <QString>

namespace e2e {

class Day;

// What a cashier does with the seed's house-credit customer, on more than one stage.

// Imran Qureshi, the seed's customer on house credit.
inline constexpr qint64 imranId = 501;
inline const QString imranName = QStringLiteral("Imran Qureshi");

Json imranOnTheBackEnd(Day& day);
// Imran's ledger on the back end, newest entry first.
Json imransLedgerOnTheBackEnd(Day& day);
// In the open customer hub: searches Imran's phone until the hub lists him alone.
void searchImran(Day& day);
// Finds Imran in the customer hub that shows and attaches him to the ticket.
void attachImran(Day& day);
// A house-credit sale to Imran of what the ticket holds, taxed at the cash rate.
Sale creditSale(const QString& label, double subtotal);
// The checkout of the ticket, on the house-credit tender.
void openCreditTender(Day& day);
// From the register: `debt` of Imran's debt paid in cash through the customer
// hub, the tax added on top, into the drawer and the day's ledger. The cash
// collected.
double settleImransDebtInCash(Day& day, double debt);

} // namespace e2e
