#pragma once

#include "core/models/manager_authorization_result.h"

#include <QString>

#include <optional>
#include <variant>

// What the manager dialog closes with: false for a cancel, the PIN text (or
// "REMOTE_<approval id>") when the caller asked for the PIN, else the
// authorisation record. Absent when the dialog was removed without closing.
using ManagerPinCompletion = std::variant<bool, QString, ManagerAuthorizationResult>;

// How each entry point of the dialog reads its completion; pure.
namespace ManagerPinCompletions {

// Yes only for a successful record or the value true.
bool approvedOf(const std::optional<ManagerPinCompletion>& completion);
// A text unchanged; a successful record's PIN, else "REMOTE_<approval id>";
// none otherwise.
std::optional<QString> pinOf(const std::optional<ManagerPinCompletion>& completion);
// A record unchanged; true as a record with only success set; none otherwise.
std::optional<ManagerAuthorizationResult> authorisationOf(const std::optional<ManagerPinCompletion>& completion);

} // namespace ManagerPinCompletions
