/*
 * Reads the program's name and version texts, matched by position to the members in their declared
 * order.
 */
#include "core/platform/application_info.h"

#include "core/utils/json_read.h"

ApplicationInfo ApplicationInfo::fromJson(const Json& json)
{
    return ApplicationInfo{
        JsonRead::readString(json, "app_name"),
        JsonRead::readString(json, "package_name"),
        JsonRead::readString(json, "version"),
        JsonRead::readString(json, "build_number"),
    };
}
