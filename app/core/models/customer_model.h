#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// A customer with the state of the house-credit ("khata") account. The balance
// is what the customer owes.
struct CustomerModel {
    qint64 id = 0; // negative: created offline, not yet numbered by the back end
    QString firstName;
    QString lastName;
    QString name = QStringLiteral("Customer");
    QString telephone;
    std::optional<QString> formattedTelephone;
    std::optional<QString> email;
    bool tabEnabled = false;
    double creditLimit = 0;
    double currentTabBalance = 0;
    qint64 paymentTermsDays = 30;
    std::optional<QString> address;
    std::optional<QString> clientUuid;
    bool isSynced = true;

    // House credit and sync flags count JSON true or the number 1 only.
    static CustomerModel fromJson(const Json& json);
    // Also writes available_credit, which fromJson does not read.
    Json toJson() const;

    CustomerModel copyWith(double tabBalance) const;

    // The credit limit less the balance, never below 0.
    double availableCredit() const;
    // Upper-cased first letters of the first two words of the name; "C" for none.
    QString initials() const;

    bool operator==(const CustomerModel&) const = default;
};
