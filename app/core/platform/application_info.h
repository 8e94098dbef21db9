#pragma once

#include "core/utils/json.h"

#include <QString>

// What the platform says about the running program.
struct ApplicationInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;

    static ApplicationInfo fromJson(const Json& json);
};
