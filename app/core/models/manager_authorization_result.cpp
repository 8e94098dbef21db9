/*
 * Makes an authorization result from a reply or as a ready refusal. Reading looks at both the root
 * of the reply and its "data" map, since a member may stand at either level.
 */
#include "core/models/manager_authorization_result.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

ManagerAuthorizationResult ManagerAuthorizationResult::fromJson(const Json& json)
{
    const Json& inner = unwrapData(json);
    ManagerAuthorizationResult result;
    // One true is enough; a false at the other level does not cancel it.
    result.success = isTrue(json, "success") || isTrue(inner, "success");
    result.managerId = readOptionalInt(inner, "manager_id");
    result.managerName = readOptionalString(inner, "manager_name");
    result.reasonCode = readOptionalString(inner, "reason_code");
    result.pin = readOptionalString(json, "pin");
    if (!result.pin.has_value()) {
        result.pin = readOptionalString(inner, "pin");
    }
    result.approvalId = readOptionalInt(json, "approval_id");
    if (!result.approvalId.has_value()) {
        result.approvalId = readOptionalInt(inner, "approval_id");
    }
    return result;
}

ManagerAuthorizationResult ManagerAuthorizationResult::invalidPin()
{
    ManagerAuthorizationResult result;
    // Success stays false by its default, so only the text needs setting.
    result.errorMessage = QStringLiteral("Invalid Manager PIN.");
    return result;
}
