#pragma once

#include "core/services/app_version_manifest.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AppVersionService;
class UrlOpenerClient;

// What the optional update dialog shows and does, without a window. The dialog
// closes after either button, except that an empty link or a failure to open it
// keeps it open.
class UpdateAvailableController {
public:
    UpdateAvailableController(AppVersionManifest manifest, UrlOpenerClient& opener, AppVersionService& versions);

    static inline const QString title = QStringLiteral("Update Available");
    static inline const QString remindLaterLabel = QStringLiteral("Remind Me Tomorrow");
    static inline const QString updateNowLabel = QStringLiteral("Update Now");

    // "Version <latest> is ready to install".
    QString versionText() const;
    // Absent when the back end sent none.
    std::optional<QString> releaseNotes() const;

    // "Update Now": opens the download link; completes with whether the dialog
    // closes now. A failure to open is logged, not shown.
    QCoro::Task<bool> launchDownload();
    // "Remind Me Tomorrow": the offered version is not offered again for a day.
    // A failure to store that is only logged; the dialog closes either way.
    QCoro::Task<> snooze();

private:
    AppVersionManifest _manifest;
    UrlOpenerClient& _opener;
    AppVersionService& _versions;
};
