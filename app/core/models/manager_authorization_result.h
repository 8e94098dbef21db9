#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// The answer to a manager PIN or a remote approval; read only.
struct ManagerAuthorizationResult {
    bool success = false;
    std::optional<qint64> managerId;
    std::optional<QString> managerName;
    std::optional<QString> reasonCode;
    std::optional<QString> pin; // the PIN or "REMOTE_<approval id>"; never logged
    std::optional<qint64> approvalId;
    std::optional<QString> errorMessage; // set by the terminal, never read from JSON

    // `success` counts at the root or inside "data"; the manager fields come
    // from "data" when it is a map; pin and approval id from the root first.
    static ManagerAuthorizationResult fromJson(const Json& json);

    // The refusal of a PIN that was wrong or could not be checked.
    static ManagerAuthorizationResult invalidPin();

    bool operator==(const ManagerAuthorizationResult&) const = default;
};
