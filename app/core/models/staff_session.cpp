/*
 * Turns a sign-in reply into a session and writes a session back out as a flat map, leaving the
 * nested staff member to StaffUser in both directions.
 */
#include "core/models/staff_session.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

StaffSession StaffSession::fromJson(const Json& json)
{
    const Json& body = unwrapData(json);
    StaffSession session;
    session.token = readString(body, "token");
    const Json* staff = find(body, "staff");
    session.staff = StaffUser::fromJson(staff != nullptr && staff->is_object() ? *staff : body);
    session.activeShiftId = readOptionalInt(body, "active_shift_id");
    // The flat key wins; only without it is the nested map tried, so {"active_shift": {"id": 7}}
    // gives 7. An "active_shift" that is not an object leaves the id unset.
    if (!session.activeShiftId.has_value()) {
        const Json* activeShift = find(body, "active_shift");
        if (activeShift != nullptr && activeShift->is_object()) {
            session.activeShiftId = readOptionalInt(*activeShift, "id");
        }
    }
    session.expiresAt = readOptionalString(body, "expires_at");
    return session;
}

Json StaffSession::toJson() const
{
    Json json;
    json["token"] = token;
    json["staff"] = staff.toJson();
    json["active_shift_id"] = activeShiftId;
    json["expires_at"] = expiresAt;
    return json;
}
