#pragma once

#include "core/models/report_section.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// What the mid-shift (X) and closing (Z) reports have in common.
struct ShiftReportData {
    qint64 shiftId = 0;
    QString cashierName = QStringLiteral("Cashier");
    QString businessDate;
    std::optional<QString> openedAt;
    double openingFloat = 0;
    double cashSales = 0;
    double digitalSales = 0;
    double khataSales = 0;
    double tabSettlementsCash = 0;
    double paidIn = 0;
    double paidOut = 0;
    double expectedCash = 0;
    // Cash the drawer gave back for other shifts' orders: off expected cash,
    // in none of the refund and void rows.
    double otherShiftsCashBack = 0;
    std::optional<QList<ReportSection>> reportSections;
    std::optional<QString> storeName;
    std::optional<QString> branchName;
    std::optional<QString> terminalName;
    std::optional<QString> terminalId; // any JSON value, held as its text
    bool isOffline = false;            // computed on the terminal without the back end
    qint64 totalOrders = 0;
    qint64 voidOrdersCount = 0;
    double voidOrdersAmount = 0;
    qint64 refundOrdersCount = 0;
    double refundOrdersAmount = 0;
    qint64 discountOrdersCount = 0;
    double discountOrdersAmount = 0;

    static ShiftReportData fromJson(const Json& json);

    bool operator==(const ShiftReportData&) const = default;
};
