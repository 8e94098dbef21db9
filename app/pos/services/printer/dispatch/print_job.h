#pragma once

#include "core/models/cart_item.h"
#include "core/models/cash_drop_result.h"
#include "core/models/checkout_result.h"
#include "core/models/customer_khata_ledger_entry.h"
#include "core/models/customer_model.h"
#include "core/models/fire_batch_result.h"
#include "core/models/khata_settle_result.h"
#include "core/models/order_detail.h"
#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The documents the two order-based jobs can ask for, in declaration order.
enum class PrintOrderType { receipt, provisionalGuestCheck, reprintReceipt, kitchenDocket, reprintKitchen };

// "PrintOrderType.<value>".
QString toString(PrintOrderType type);

// A settled sale: its receipt, the receipt's reprint, or its kitchen docket.
// Any other document type prints an ordinary receipt.
struct CheckoutPrintJob {
    const CheckoutResult result;
    const PrintOrderType type;
    // A docket for part of the sale (a table whose earlier rounds the kitchen
    // has already): these lines under this round. Empty: every line, round 1.
    const QList<CartItem> kitchenLines = {};
    const std::optional<qint64> kitchenRound = std::nullopt;
};

// A stored order's receipt, reprint, guest check, docket or duplicate docket.
struct OrderDetailPrintJob {
    const OrderDetail order;
    const PrintOrderType type;
};

// The dockets of one fired round.
struct KitchenFirePrintJob {
    const FireBatchResult result;
    const std::optional<QString> tableNumber = std::nullopt;
    // Absent: the result's batch number, else its batch id.
    const std::optional<qint64> roundNumber = std::nullopt;
    // The ticket's order type; absent: "dinein".
    const std::optional<QString> orderType = std::nullopt;
};

struct XReportPrintJob {
    const XReportData data;
};

struct ZReportPrintJob {
    const ZReportData data;
};

struct CashDropPrintJob {
    const CashDropResult result;
    const QString cashierName;
    const QString type; // "paid_in" or "paid_out"
    const double amount = 0;
    const QString notes;
};

// A house-credit settlement slip; a method containing "cash" may open the drawer.
struct KhataPrintJob {
    const KhataSettleResult result;
    const CustomerModel customer;
    const QString paymentMethod;
};

struct KhataStatementPrintJob {
    const CustomerModel customer;
    const QList<CustomerKhataLedgerEntry> entries;
    const double currentBalance = 0;
    const double creditLimit = 0;
    const QString storeName;
    const QString branchName;
    // Absent: the signed-in staff member, else "Cashier".
    const std::optional<QString> cashierName = std::nullopt;
};

// What a screen asks the dispatcher to print: exactly one of eight kinds, each
// made whole at once and never changed.
using PrintJob = std::variant<CheckoutPrintJob, OrderDetailPrintJob, KitchenFirePrintJob, XReportPrintJob,
                              ZReportPrintJob, CashDropPrintJob, KhataPrintJob, KhataStatementPrintJob>;
