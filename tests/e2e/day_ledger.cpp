/*
 * Works out what the register's figures should be from the actions a test records, for comparison
 * with what the program reports. A tab collects amounts until it is settled or written off, which
 * moves it to the open shift's sales; totals are computed afresh from those lists at each call.
 * Opening a shift sets sales and refunds aside as earlier ones, because money given back on them
 * leaves the drawer without lowering the new shift's takings. Refunds must be recorded before a
 * void of the same order, since the void counts only what is left.
 */
#include "e2e/day_ledger.h"

#include <algorithm>
#include <cmath>

namespace e2e {

double Sale::total() const
{
    // Discounts come off before tax goes on: 20.00 less 2.00 plus 1.80 is 19.80.
    return DayLedger::round2(subtotal - discounts + tax);
}

double Sale::change() const
{
    // Held at zero when less than the total was handed over: 20.00 on 19.80 gives 0.20, 15.00
    // gives 0.
    return DayLedger::round2(std::max(0.0, tendered - total()));
}

double DayLedger::round2(double amount)
{
    // Rounds to cents, halves away from zero, so that 0.1 + 0.2 compares equal to 0.3 instead of
    // carrying a binary remainder.
    return std::round(amount * 100) / 100;
}

double DayLedger::taxOn(double taxable, double ratePercent)
{
    // The rate is in percent, not a fraction: 12.50 at 8 gives 1.00.
    return round2(taxable * ratePercent / 100);
}

void DayLedger::openShift(double openingFloat)
{
    // Must run before the lists are cleared, since orderIds() reads both sales and tabs. Tabs
    // still open keep only their numbers here; _voided is not cleared, so earlier voids still
    // hold.
    _earlierShiftsOrderIds.append(orderIds());
    _earlierShiftsSales.append(_sales);
    _earlierShiftsRefunds.append(_refunds);
    _openingFloat = openingFloat;
    _tabs.clear();
    _sales.clear();
    _drops.clear();
    _debtSettlements.clear();
    _refunds.clear();
    _cashGivenBackByVoids.clear();
}

void DayLedger::openTab(const QString& label, qint64 orderId)
{
    Sale tab;
    tab.label = label;
    tab.orderId = orderId;
    _tabs.insert(label, tab);
}

void DayLedger::addToTab(const QString& label, double amount)
{
    // Open the tab first: an unknown label would silently start a new one here that has no order
    // number from openTab().
    Sale& tab = _tabs[label];
    tab.subtotal = round2(tab.subtotal + amount);
}

qint64 DayLedger::tabOrderId(const QString& label) const
{
    return _tabs.value(label).orderId;
}

double DayLedger::tabSubtotal(const QString& label) const
{
    return _tabs.value(label).subtotal;
}

Sale DayLedger::settleTab(const QString& label, Tender tender, double taxRatePercent, double tendered)
{
    Sale sale = _tabs.take(label);
    sale.tender = tender;
    // Tax has to be set before the next line, where total() includes it. A 25.00 tab at 8 percent
    // comes to 27.00: by another tender than cash exactly that is tendered and the change is 0,
    // while 30.00 in cash leaves 3.00.
    sale.tax = taxOn(sale.subtotal - sale.discounts, taxRatePercent);
    sale.tendered = tender == Tender::cash ? tendered : sale.total();
    _sales.append(sale);
    return sale;
}

void DayLedger::writeOffTab(const QString& label)
{
    const Sale tab = _tabs.take(label);
    // Kept among the sales so that its number stays in orderIds(), but marked voided, so it adds
    // nothing to the takings or the settled count.
    _sales.append(tab);
    _voided.append(tab.orderId);
}

void DayLedger::recordSale(Sale sale)
{
    _sales.append(std::move(sale));
}

void DayLedger::recordDrop(double amount)
{
    _drops.append(amount);
}

void DayLedger::recordDebtSettledInCash(double collected)
{
    _debtSettlements.append(collected);
}

void DayLedger::recordVoid(qint64 orderId)
{
    // A second void of the same order would otherwise give its cash back twice.
    if (isVoided(orderId)) {
        return;
    }
    const auto earlier = std::find_if(_earlierShiftsSales.cbegin(), _earlierShiftsSales.cend(),
                                      [orderId](const Sale& sale) { return sale.orderId == orderId; });
    // Only an earlier shift's cash sale needs an entry of its own: a sale of the open shift drops
    // out of salesBy() once voided.
    if (earlier != _earlierShiftsSales.cend() && earlier->tender == Tender::cash) {
        // A 27.00 sale with 7.00 already refunded gives back 20.00.
        _cashGivenBackByVoids.append(round2(earlier->total() - refundedOn(orderId)));
    }
    _voided.append(orderId);
}

void DayLedger::recordRefund(qint64 orderId, double amount, Tender tender)
{
    _refunds.append({orderId, amount, tender});
}

namespace {

// Moves every entry of `entries` under the number `standIn` to `orderId`.
template <typename Entry> void renumberIn(QList<Entry>& entries, qint64 standIn, qint64 orderId)
{
    for (Entry& entry : entries) {
        if (entry.orderId == standIn) {
            entry.orderId = orderId;
        }
    }
}

} // namespace

void DayLedger::renumber(qint64 standIn, qint64 orderId)
{
    // The lists have to change together: a refund left under the old number would no longer find
    // its sale and would count as one for another shift. Open tabs are not touched.
    renumberIn(_sales, standIn, orderId);
    renumberIn(_earlierShiftsSales, standIn, orderId);
    renumberIn(_refunds, standIn, orderId);
    renumberIn(_earlierShiftsRefunds, standIn, orderId);
    std::replace(_voided.begin(), _voided.end(), standIn, orderId);
    std::replace(_earlierShiftsOrderIds.begin(), _earlierShiftsOrderIds.end(), standIn, orderId);
}

double DayLedger::openingFloat() const
{
    return _openingFloat;
}

const QList<Sale>& DayLedger::sales() const
{
    return _sales;
}

double DayLedger::salesBy(Tender tender) const
{
    double sum = 0;
    for (const Sale& sale : _sales) {
        if (sale.tender == tender && !isVoided(sale.orderId)) {
            sum += sale.total();
        }
    }
    return round2(sum);
}

const Sale* DayLedger::_saleOf(qint64 orderId) const
{
    const auto sale =
        std::find_if(_sales.cbegin(), _sales.cend(), [orderId](const Sale& sold) { return sold.orderId == orderId; });
    // Points into _sales, so it holds only until that list changes. Null means the order was not
    // settled in the open shift.
    return sale != _sales.cend() ? &*sale : nullptr;
}

// A voided sale gives back what its refunds had not: its refunds leave the
// takings with it.
double DayLedger::takingsBy(Tender tender) const
{
    double takings = salesBy(tender);
    for (const Refund& refund : _refunds) {
        // With cash sales of 50.00 and 30.00 and 10.00 refunded on the second, takings are 70.00;
        // voiding the second leaves 50.00, not 40.00.
        if (refund.tender == tender && _saleOf(refund.orderId) != nullptr && !isVoided(refund.orderId)) {
            takings -= refund.amount;
        }
    }
    return round2(takings);
}

namespace {

double sumOf(const QList<double>& amounts)
{
    double sum = 0;
    for (const double amount : amounts) {
        sum += amount;
    }
    return DayLedger::round2(sum);
}

} // namespace

double DayLedger::cashGivenBackForOtherSales() const
{
    double givenBack = sumOf(_cashGivenBackByVoids);
    for (const Refund& refund : _refunds) {
        // The refunds takingsBy() leaves out because their sale is not in this shift. For the
        // 27.00 sale above, refunded and voided in this shift, 7.00 here and 20.00 from the void
        // make the full 27.00.
        if (refund.tender == Tender::cash && _saleOf(refund.orderId) == nullptr) {
            givenBack += refund.amount;
        }
    }
    return round2(givenBack);
}

double DayLedger::droppedCash() const
{
    return sumOf(_drops);
}

double DayLedger::debtSettledInCash() const
{
    return sumOf(_debtSettlements);
}

QList<qint64> DayLedger::orderIds() const
{
    QList<qint64> ids;
    for (const Sale& sale : _sales) {
        ids.append(sale.orderId);
    }
    for (const Sale& tab : _tabs) {
        ids.append(tab.orderId);
    }
    return ids;
}

QList<qint64> DayLedger::daysOrderIds() const
{
    return _earlierShiftsOrderIds + orderIds();
}

qsizetype DayLedger::settledOrderCount() const
{
    return std::count_if(_sales.cbegin(), _sales.cend(), [this](const Sale& sale) { return !isVoided(sale.orderId); });
}

qsizetype DayLedger::openOrderCount() const
{
    return _tabs.size();
}

double DayLedger::expectedCashInDrawer() const
{
    // A float of 100.00, takings of 70.00 and 15.00 of settled debt, less 50.00 dropped and 27.00
    // given back, leave 108.00.
    return round2(_openingFloat + takingsBy(Tender::cash) + debtSettledInCash() - droppedCash()
                  - cashGivenBackForOtherSales());
}

bool DayLedger::isVoided(qint64 orderId) const
{
    return _voided.contains(orderId);
}

double DayLedger::refundedOn(qint64 orderId) const
{
    double refunded = 0;
    // Looks through both lists, as a sale may be refunded in one shift and again in the next.
    // Refunds by any tender count.
    for (const QList<Refund>* refunds : {&_earlierShiftsRefunds, &_refunds}) {
        for (const Refund& refund : *refunds) {
            if (refund.orderId == orderId) {
                refunded += refund.amount;
            }
        }
    }
    return round2(refunded);
}

} // namespace e2e
