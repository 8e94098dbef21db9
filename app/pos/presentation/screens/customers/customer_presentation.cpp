/*
 * Turns customer and ledger models into values ready to draw: texts, colour tones and flags for
 * the actions on offer. The two balance checks at the top feed the debt colours and the settle
 * flags further down, so the tile and the passbook header agree on what counts as debt. The
 * factories keep nothing between calls; each fills a fresh struct from its arguments and leaves
 * the struct's defaults where a part does not apply.
 */
#include "pos/presentation/screens/customers/customer_presentation.h"

#include "core/utils/currency_formatter.h"

#include <QLocale>

namespace CustomerStanding {

bool isOverLimit(const CustomerModel& customer)
{
    return customer.currentTabBalance > customer.creditLimit;
}

bool isInDebt(const CustomerModel& customer)
{
    return customer.currentTabBalance > 0;
}

} // namespace CustomerStanding

namespace {

CustomerTone debtToneOf(const CustomerModel& customer)
{
    // The limit is tested first because a customer above a positive limit is also in debt. With a
    // limit of 5000, a balance of 6000 gives danger, 5000 gives warning and 0 gives normal.
    if (CustomerStanding::isOverLimit(customer)) {
        return CustomerTone::danger;
    }
    return CustomerStanding::isInDebt(customer) ? CustomerTone::warning : CustomerTone::normal;
}

const QString separator = QStringLiteral(" \u2022 ");

} // namespace

CustomerTilePresentation CustomerTilePresentation::of(const CustomerModel& customer, bool isHouseCreditOn)
{
    CustomerTilePresentation tile;
    tile.initials = customer.initials();
    tile.name = customer.name;
    tile.phone = customer.formattedTelephone.value_or(customer.telephone);
    tile.isOverLimit = CustomerStanding::isOverLimit(customer);
    // The tile keeps its defaults from here on: no badge, debt box or actions. isOverLimit is
    // already set, so it can be true even with house credit off.
    if (!isHouseCreditOn) {
        return tile;
    }
    if (!customer.tabEnabled) {
        tile.badgeText = QStringLiteral("NO TAB");
        return tile;
    }
    tile.badgeText = tile.isOverLimit ? QStringLiteral("OVERLIMIT") : QStringLiteral("KHATA ACTIVE");
    tile.badgeTone = tile.isOverLimit ? CustomerTone::danger : CustomerTone::success;
    tile.showsDebtBox = true;
    tile.debtText = CurrencyFormatter::format(customer.currentTabBalance);
    tile.debtTone = debtToneOf(customer);
    tile.availableText = CurrencyFormatter::format(customer.availableCredit());
    tile.showsPassbook = true;
    tile.showsSettle = CustomerStanding::isInDebt(customer);
    return tile;
}

LedgerHeaderPresentation LedgerHeaderPresentation::of(const CustomerModel& customer)
{
    LedgerHeaderPresentation header;
    header.name = customer.name;
    // The two-string arg fills %1 and %2 in one pass, which leaves %3 for the day count.
    header.terms = QStringLiteral("Limit: %1%2Terms: %3d")
                       .arg(CurrencyFormatter::format(customer.creditLimit), separator)
                       .arg(customer.paymentTermsDays);
    header.balanceText = CurrencyFormatter::format(customer.currentTabBalance);
    header.showsSettle = CustomerStanding::isInDebt(customer);
    // Unlike the tile, the header has no danger tone: a balance over the limit is still a warning
    // here, and a balance of 0 is success rather than normal.
    header.balanceTone = header.showsSettle ? CustomerTone::warning : CustomerTone::success;
    return header;
}

LedgerRowPresentation LedgerRowPresentation::of(const CustomerKhataLedgerEntry& entry)
{
    LedgerRowPresentation row;
    row.isCharge = entry.isCharge();
    const QString fallbackTitle = row.isCharge ? QStringLiteral("Order Charge") : QStringLiteral("Debt Settlement");
    // Empty notes count as missing, so the title is not left blank by them.
    row.title = entry.notes && !entry.notes->isEmpty() ? *entry.notes : fallbackTitle;
    // "AP" writes AM/PM in capitals; "ap" would write them in lower case.
    row.subtitle = QLocale().toString(entry.createdAt, QStringLiteral("dd MMM yyyy, hh:mm AP")) + separator
        + entry.paymentMethod.toUpper();
    if (entry.staffName && !entry.staffName->isEmpty()) {
        row.subtitle += separator + *entry.staffName;
    }
    // The sign follows the kind of entry, not the sign of the amount.
    row.amountText =
        (row.isCharge ? QStringLiteral("+") : QStringLiteral("-")) + CurrencyFormatter::format(entry.amount);
    return row;
}
