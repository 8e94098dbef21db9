#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace e2e {

enum class Tender { cash, card, houseCredit };

// A settled sale as the scenario rang it up.
struct Sale {
    QString label; // what the stage calls it ("table 7")
    qint64 orderId = 0;
    double subtotal = 0;
    double discounts = 0;
    double tax = 0;
    Tender tender = Tender::cash;
    double tendered = 0; // cash handed over; the total for other tenders

    double total() const;
    double change() const;
};

// The day's money as the stages rang it up, written down by hand so the end
// of the day can be checked against figures the register did not compute.
class DayLedger {
public:
    // Money rounds to the paisa where the register rounds it.
    static double round2(double amount);
    // The tax on `taxable` at `ratePercent`.
    static double taxOn(double taxable, double ratePercent);

    // A shift's till starts from its float: the money of the shifts before
    // it is theirs, while the day keeps their orders.
    void openShift(double openingFloat);
    // An order left open (a table's) under the stage's own name for it.
    void openTab(const QString& label, qint64 orderId);
    void addToTab(const QString& label, double amount);
    qint64 tabOrderId(const QString& label) const;
    double tabSubtotal(const QString& label) const;
    // The tab settled by `tender`, taxed at `taxRatePercent`: the sale it became.
    Sale settleTab(const QString& label, Tender tender, double taxRatePercent, double tendered);
    // The tab voided as waste when its shift closed: an order of the shift that took no money.
    void writeOffTab(const QString& label);
    void recordSale(Sale sale);
    void recordDrop(double amount);
    // Cash a customer paid against a house-credit debt: it goes into the drawer.
    void recordDebtSettledInCash(double collected);
    // A void: a sale of this shift leaves its sales, with what its refunds
    // gave back; a cash sale of an earlier shift is paid back from this
    // drawer, less what its refunds gave back already.
    void recordVoid(qint64 orderId);
    // A refund: of a sale of this shift, it comes off that tender's takings;
    // of an order this shift did not sell (an earlier shift's, another
    // terminal's), in cash, it is paid from this drawer beside the takings.
    void recordRefund(qint64 orderId, double amount, Tender tender);
    // An order rung up while the back end was away goes by a stand-in number
    // until the back end numbers it; from then on by the back end's number.
    void renumber(qint64 standIn, qint64 orderId);

    double openingFloat() const;
    const QList<Sale>& sales() const;
    bool isVoided(qint64 orderId) const;
    // What the order's refunds gave back, together, in any shift of the day.
    double refundedOn(qint64 orderId) const;
    // Settled sales not voided since, by tender.
    double salesBy(Tender tender) const;
    // Those sales less what was refunded of them: what the tender took in.
    double takingsBy(Tender tender) const;
    // Cash this shift's drawer paid back for orders it did not sell.
    double cashGivenBackForOtherSales() const;
    double droppedCash() const;
    double debtSettledInCash() const;
    // Every order the shift rang up, settled or still open.
    QList<qint64> orderIds() const;
    // Every order of the day's shifts.
    QList<qint64> daysOrderIds() const;
    // The sales not voided since, and the tabs still open.
    qsizetype settledOrderCount() const;
    qsizetype openOrderCount() const;
    // The float, plus cash taken for sales and debts, less cash refunded,
    // given back for other sales and dropped.
    double expectedCashInDrawer() const;

private:
    struct Refund {
        qint64 orderId;
        double amount;
        Tender tender;
    };

    // One of this shift's sales, standing or voided; null when it sold none by that id.
    const Sale* _saleOf(qint64 orderId) const;

    QList<qint64> _earlierShiftsOrderIds;
    QList<Sale> _earlierShiftsSales;
    QList<Refund> _earlierShiftsRefunds;
    double _openingFloat = 0;
    QMap<QString, Sale> _tabs;
    QList<Sale> _sales;
    QList<double> _drops;
    QList<double> _debtSettlements;
    QList<qint64> _voided;
    QList<Refund> _refunds;              // this shift's, of any order
    QList<double> _cashGivenBackByVoids; // for earlier shifts' sales
};

} // namespace e2e
