/*
 * Converts the version policy between JSON and a struct, reading two key spellings but writing
 * snake case, which fromJson looks up first.
 */
#include "core/services/app_version_manifest.h"

#include "core/utils/json_read.h"

AppVersionManifest AppVersionManifest::fromJson(const Json& json)
{
    using JsonRead::isTrue;
    using JsonRead::readTextForm;
    // The initialisers must stay in the order the fields are declared. Either spelling can force
    // the update: false under force_update with true under forceUpdate gives true.
    return AppVersionManifest{
        .latestVersion = readTextForm(json, {"latest_version", "latestVersion"}),
        .minSupportedVersion = readTextForm(json, {"min_supported_version", "minSupportedVersion"}),
        .downloadUrl = readTextForm(json, {"download_url", "downloadUrl"}),
        .releaseNotes = readTextForm(json, {"release_notes", "releaseNotes"}),
        .forceUpdate = isTrue(json, "force_update") || isTrue(json, "forceUpdate"),
    };
}

Json AppVersionManifest::toJson() const
{
    Json json = Json::object();
    json["latest_version"] = latestVersion;
    json["min_supported_version"] = minSupportedVersion;
    json["download_url"] = downloadUrl;
    json["release_notes"] = releaseNotes;
    json["force_update"] = forceUpdate;
    return json;
}
