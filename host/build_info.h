#pragma once

#include <QString>

// What this build of the program is, as the application information plug-in
// reports it: the version comes from the project, the build number from the
// KESTRO_BUILD_NUMBER setting.
struct BuildInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;

    static BuildInfo current();
};
