/*
 * Supplies the texts of the mandatory update page and runs its two asynchronous jobs, counting the
 * waiting orders and opening the download. The count travels through the notifier's state, so a
 * listener redraws when it changes, whereas a failed download comes back as a text for the caller
 * to show. Both jobs wait through whileAlive, tied to this controller.
 */
#include "pos/presentation/screens/update/force_update_barrier_controller.h"

#include "engine/while_alive.h"
#include "pos/presentation/screens/update/download_link.h"
#include "pos/presentation/screens/update/release_notes.h"

#include <QDebug>

#include <exception>

ForceUpdateBarrierController::ForceUpdateBarrierController(AppVersionManifest manifest, UrlOpenerClient& opener,
                                                           PendingCount pendingCount, QObject* parent)
    : Notifier(ForceUpdateBarrierState{}, parent)
    , _manifest(std::move(manifest))
    , _opener(opener)
    , _pendingCount(std::move(pendingCount))
{
}

QString ForceUpdateBarrierController::requirementText() const
{
    // With a minimum of 2.1.0 and a latest of 2.3.0 the text asks for 2.1.0; with an empty minimum
    // it asks for 2.3.0.
    const QString version =
        _manifest.minSupportedVersion.isEmpty() ? _manifest.latestVersion : _manifest.minSupportedVersion;
    return QStringLiteral("Kestro POS requires version %1 to stay compatible with the restaurant cloud.").arg(version);
}

std::optional<QString> ForceUpdateBarrierController::releaseNotes() const
{
    return ReleaseNotes::of(_manifest);
}

QString ForceUpdateBarrierController::pendingText(int count)
{
    return QStringLiteral("%1 offline orders safely preserved on device").arg(count);
}

QCoro::Task<> ForceUpdateBarrierController::reloadPendingCount()
{
    // Each read takes the next number. If read 2 starts while read 1 is waiting, read 1 later
    // finds 1 != 2 and drops its figure, whichever finishes first.
    const int request = ++_countRequest;
    int count = 0;
    try {
        // On an exception `count` keeps its 0 and still goes through the check below, so a stale
        // failure cannot overwrite a newer figure.
        count = co_await whileAlive(this, _pendingCount());
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral(
                                    "⚠️ [ForceUpdateBarrierScreen]: Could not count the waiting work: %1")
                                    .arg(QString::fromUtf8(error.what()));
    }
    if (request != _countRequest) {
        co_return;
    }
    setState(ForceUpdateBarrierState{.pendingCount = count});
}

QCoro::Task<std::optional<QString>> ForceUpdateBarrierController::launchDownload()
{
    const DownloadLaunch launch = co_await whileAlive(this, DownloadLink::launch(_opener, _manifest.downloadUrl));
    switch (launch.outcome) {
    // An empty link is as silent as a successful launch: the caller gets no notice.
    case DownloadLaunch::Outcome::noLink:
    case DownloadLaunch::Outcome::opened:
        co_return std::nullopt;
    case DownloadLaunch::Outcome::notOpened:
        co_return notOpenedMessage;
    case DownloadLaunch::Outcome::failed:
        break;
    }
    co_return QStringLiteral("Error launching download URL: ") + launch.error;
}
