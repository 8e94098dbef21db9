#pragma once

#include "core/utils/json.h"

#include <QHash>
#include <QString>

#include <optional>

// A staff member. Two records are the same member exactly when their ids are equal.
struct StaffUser {
    qint64 id = 1;
    QString name = QStringLiteral("Cashier");
    std::optional<QString> email;
    QString role = QStringLiteral("Staff");
    std::optional<QString> avatarUrl;
    std::optional<QString> pinHash; // lower-case hex SHA-256 checked by the offline PIN check
    qint64 pinLength = 4;

    static StaffUser fromJson(const Json& json);
    // All seven keys; absent ones as null.
    Json toJson() const;

    // The role, lower-cased, contains "manager" or is "owner" or "admin".
    bool isManager() const;

    bool operator==(const StaffUser& other) const;
};

size_t qHash(const StaffUser& staff, size_t seed = 0);
