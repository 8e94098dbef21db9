#pragma once

#include "core/utils/json.h"

#include <QString>

// The back end's version policy for the register (the bootstrap's `app_version`).
struct AppVersionManifest {
    QString latestVersion;
    QString minSupportedVersion;
    QString downloadUrl;
    QString releaseNotes;
    bool forceUpdate = false;

    // Snake-case keys first, then camel case; any value is kept as its text form
    // (the number 2 gives "2"). forceUpdate only from a JSON true.
    static AppVersionManifest fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const AppVersionManifest&) const = default;
};
