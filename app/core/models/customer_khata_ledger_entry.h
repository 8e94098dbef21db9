#pragma once

#include "core/constants/tenders.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One movement on a customer's house-credit account.
struct CustomerKhataLedgerEntry {
    qint64 id = 0;
    QString type = QStringLiteral("charge"); // "charge", "refund_credit", "settlement", or as sent
    double amount = 0;                       // gross
    double baseAmount = 0;                   // before tax
    double taxAmount = 0;
    QString paymentMethod = Tenders::khata;
    std::optional<qint64> orderId;
    std::optional<QString> reference;
    std::optional<QString> notes;
    QDateTime createdAt; // local time
    std::optional<QString> staffName;
    std::optional<QString> paymentPartnerName;

    // The time is read as ISO-8601 text (without a zone: local time); any
    // other or unreadable value gives the current local time.
    static CustomerKhataLedgerEntry fromJson(const Json& json);
    Json toJson() const;

    bool isCharge() const;

    bool operator==(const CustomerKhataLedgerEntry&) const = default;
};
