#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// One till shift, from the back end or built by the local shift store.
struct ShiftSummary {
    qint64 id = 0; // the back end's id once known, else the local row key
    std::optional<qint64> serverShiftId;
    std::optional<qint64> localRowId; // `local_shifts` row key when read from the local store; never in JSON
    std::optional<QString> shiftUuid; // client key of a shift opened on this terminal
    qint64 userId = 1;
    QString userName = QStringLiteral("Active Cashier");
    QString cashierName = QStringLiteral("Active Cashier");
    qint64 locationId = 1;
    std::optional<qint64> terminalId;
    QString status = QStringLiteral("open"); // also "closed", "closed_handover"
    double openingFloat = 0;
    double cashSales = 0;
    double digitalSales = 0;
    double khataSales = 0;
    double tabSettlementsCash = 0;
    // Cash the drawer gave back for refunds and voids of orders other shifts
    // took, kept by the local store; never in JSON.
    double cashRefundedForOtherShifts = 0;
    double paidIn = 0;
    double paidOut = 0;
    double expectedCash = 0;
    qint64 unsettledCount = 0;
    double unsettledTotal = 0;
    qint64 totalOrdersCount = 0;
    qint64 settledOrdersCount = 0;
    QString businessDate;
    QString openedAt; // ISO-8601 text
    std::optional<QString> elapsedDuration;

    static ShiftSummary fromJson(const Json& json);
    // Leaves out server_shift_id and the two order counts.
    Json toJson() const;

    bool operator==(const ShiftSummary&) const = default;
};
