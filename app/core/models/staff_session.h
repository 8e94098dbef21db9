#pragma once

#include "core/models/staff_user.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

// The result of a PIN sign-in.
struct StaffSession {
    QString token; // never logged
    StaffUser staff;
    std::optional<qint64> activeShiftId;
    std::optional<QString> expiresAt;

    // Reads the reply's "data" map when it has one. Without a "staff" map the
    // object itself is read as the staff member.
    static StaffSession fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const StaffSession&) const = default;
};
