#pragma once

#include "core/models/customer_khata_ledger_entry.h"
#include "core/models/customer_model.h"

#include <QString>

#include <optional>

// The colour role a figure or badge of the customer hub is drawn in.
enum class CustomerTone { normal, success, warning, danger, neutral };

// One customer tile of the directory: what it shows and which actions it offers.
struct CustomerTilePresentation {
    QString initials;
    QString name;
    QString phone;
    bool isOverLimit = false;
    std::optional<QString> badgeText;
    CustomerTone badgeTone = CustomerTone::neutral;
    bool showsDebtBox = false;
    QString debtText;
    CustomerTone debtTone = CustomerTone::normal;
    QString availableText;
    bool showsPassbook = false;
    bool showsSettle = false;

    static CustomerTilePresentation of(const CustomerModel& customer, bool isHouseCreditOn);

    bool operator==(const CustomerTilePresentation&) const = default;
};

// The passbook's header band for the selected customer.
struct LedgerHeaderPresentation {
    QString name;
    QString terms; // "Limit: Rs. 5,000.00 • Terms: 30d"
    QString balanceText;
    CustomerTone balanceTone = CustomerTone::success;
    bool showsSettle = false;

    static LedgerHeaderPresentation of(const CustomerModel& customer);

    bool operator==(const LedgerHeaderPresentation&) const = default;
};

// One row of the passbook.
struct LedgerRowPresentation {
    bool isCharge = false;
    QString title;
    QString subtitle; // "01 Mar 2025, 01:00 PM • CASH • Bilal Ahmed"
    QString amountText;

    static LedgerRowPresentation of(const CustomerKhataLedgerEntry& entry);

    bool operator==(const LedgerRowPresentation&) const = default;
};

namespace CustomerStanding {

// The balance is strictly above the credit limit.
bool isOverLimit(const CustomerModel& customer);
// The balance is strictly above 0.
bool isInDebt(const CustomerModel& customer);

} // namespace CustomerStanding
