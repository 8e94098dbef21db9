#pragma once

#include <QString>

#include <optional>

// The charge a customer is asked to approve on their phone.
struct CustomerKhataOtpRequest {
    qint64 customerId = 0;
    QString customerName;
    QString customerPhone;
    double chargeAmount = 0;
    double creditLimit = 0;
    double currentBalance = 0;
};

// How the customer approval dialog was closed: by the customer's approval,
// a supervisor's override, or a cancel.
struct CustomerKhataOtpResult {
    bool approved = false;
    std::optional<qint64> approvalId;
    std::optional<QString> managerPin; // never logged
    bool isOverride = false;

    bool operator==(const CustomerKhataOtpResult&) const = default;
};
