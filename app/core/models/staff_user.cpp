/*
 * Reads and writes a staff member, judges manager rank from the role text, and takes the id alone
 * as identity for comparing and hashing.
 */
#include "core/models/staff_user.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

StaffUser StaffUser::fromJson(const Json& json)
{
    StaffUser staff;
    staff.id = readInt(json, {"id", "staff_id", "user_id"}, staff.id);
    staff.name = readString(json, {"name", "staff_name", "username"}, staff.name);
    staff.email = readOptionalString(json, "email");
    // "is_manager" only changes the fallback: with it true and no role the result is "Manager",
    // which isManager accepts, while a role that is given wins over the flag.
    staff.role = readString(json, "role", isTrue(json, "is_manager") ? QStringLiteral("Manager") : staff.role);
    staff.avatarUrl = readOptionalString(json, "avatar_url");
    staff.pinHash = readOptionalString(json, "pin_hash");
    staff.pinLength = readInt(json, "pin_length", staff.pinLength);
    return staff;
}

Json StaffUser::toJson() const
{
    Json json;
    json["id"] = id;
    json["name"] = name;
    json["email"] = email;
    json["role"] = role;
    json["avatar_url"] = avatarUrl;
    json["pin_hash"] = pinHash;
    json["pin_length"] = pinLength;
    return json;
}

bool StaffUser::isManager() const
{
    // "Shift Manager" passes because "manager" may stand anywhere, but "Co-owner" does not, as the
    // other two must match whole.
    const QString lowered = role.toLower();
    return lowered.contains(QLatin1String("manager")) || lowered == QLatin1String("owner")
        || lowered == QLatin1String("admin");
}

bool StaffUser::operator==(const StaffUser& other) const
{
    return id == other.id;
}

// Must use the same field as operator==, since QHash and QSet need equal members to hash alike.
size_t qHash(const StaffUser& staff, size_t seed)
{
    return qHash(staff.id, seed);
}
