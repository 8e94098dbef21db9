/*
 * Reduces the dialog's variant result to what each entry point returns: a yes or no, a PIN text or
 * a record. An absent completion gives false or nullopt, and so does an alternative that the
 * function does not accept.
 */
#include "pos/presentation/components/manager_pin_completion.h"

namespace ManagerPinCompletions {

bool approvedOf(const std::optional<ManagerPinCompletion>& completion)
{
    if (!completion.has_value()) {
        return false;
    }
    if (const auto* record = std::get_if<ManagerAuthorizationResult>(&*completion)) {
        return record->success;
    }
    // A text completion ends here with a null flag and so counts as no.
    const auto* flag = std::get_if<bool>(&*completion);
    return flag != nullptr && *flag;
}

std::optional<QString> pinOf(const std::optional<ManagerPinCompletion>& completion)
{
    if (!completion.has_value()) {
        return std::nullopt;
    }
    if (const auto* text = std::get_if<QString>(&*completion)) {
        return *text;
    }
    const auto* record = std::get_if<ManagerAuthorizationResult>(&*completion);
    if (record == nullptr || !record->success) {
        return std::nullopt;
    }
    if (record->pin.has_value()) {
        return record->pin;
    }
    // Reached only without a PIN, which takes precedence; an id of abc gives REMOTE_abc.
    if (record->approvalId.has_value()) {
        return QStringLiteral("REMOTE_%1").arg(*record->approvalId);
    }
    return std::nullopt;
}

std::optional<ManagerAuthorizationResult> authorisationOf(const std::optional<ManagerPinCompletion>& completion)
{
    if (!completion.has_value()) {
        return std::nullopt;
    }
    // A record with success unset is passed on too, so the caller still has to check that field.
    if (const auto* record = std::get_if<ManagerAuthorizationResult>(&*completion)) {
        return *record;
    }
    const auto* flag = std::get_if<bool>(&*completion);
    if (flag != nullptr && *flag) {
        ManagerAuthorizationResult approved;
        approved.success = true;
        return approved;
    }
    return std::nullopt;
}

} // namespace ManagerPinCompletions
