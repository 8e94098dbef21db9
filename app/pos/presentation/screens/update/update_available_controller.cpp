/*
 * Supplies the optional update dialog's texts and carries out its two buttons. Unlike the
 * mandatory barrier, it reports a launch as a plain yes or no to closing, and the text of a
 * failure goes to the log. Both actions work from the manifest given at construction.
 */
#include "pos/presentation/screens/update/update_available_controller.h"

#include "core/services/app_version_service.h"
#include "pos/presentation/screens/update/download_link.h"
#include "pos/presentation/screens/update/release_notes.h"

#include <QDebug>

UpdateAvailableController::UpdateAvailableController(AppVersionManifest manifest, UrlOpenerClient& opener,
                                                     AppVersionService& versions)
    : _manifest(std::move(manifest))
    , _opener(opener)
    , _versions(versions)
{
}

QString UpdateAvailableController::versionText() const
{
    return QStringLiteral("Version %1 is ready to install").arg(_manifest.latestVersion);
}

std::optional<QString> UpdateAvailableController::releaseNotes() const
{
    return ReleaseNotes::of(_manifest);
}

QCoro::Task<bool> UpdateAvailableController::launchDownload()
{
    const DownloadLaunch launch = co_await DownloadLink::launch(_opener, _manifest.downloadUrl);
    switch (launch.outcome) {
    case DownloadLaunch::Outcome::noLink:
        co_return false;
    case DownloadLaunch::Outcome::opened:
    // The dialog closes even when the desktop reports that it could not open the link; an
    // exception or an empty link keeps it open.
    case DownloadLaunch::Outcome::notOpened:
        co_return true;
    case DownloadLaunch::Outcome::failed:
        break;
    }
    qWarning().noquote()
        << QStringLiteral("⚠️ [UpdateAvailableDialog]: Could not open the download link: %1").arg(launch.error);
    co_return false;
}

QCoro::Task<> UpdateAvailableController::snooze()
{
    // The snooze is stored for this version number, the same one versionText() shows.
    co_await _versions.snoozeUpdate(_manifest.latestVersion);
}
