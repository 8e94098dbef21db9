#pragma once

#include "core/services/app_version_manifest.h"
#include "core/state/notifier.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class UrlOpenerClient;

struct ForceUpdateBarrierState {
    // Outbox rows still waiting to be sent; 0 until first read and when unreadable.
    int pendingCount = 0;

    bool operator==(const ForceUpdateBarrierState&) const = default;
};

// What the mandatory update barrier shows and does, without a window: the
// version the register must reach, the release notes, how much offline work
// the device still holds, and the download link. Nothing here leaves the barrier.
class ForceUpdateBarrierController : public Notifier<ForceUpdateBarrierState> {
    Q_OBJECT

public:
    // Reads the number of waiting outbox rows (OutboxRepository::getPendingCount).
    using PendingCount = std::function<QCoro::Task<int>()>;

    static inline const QString title = QStringLiteral("Mandatory Update Required");
    static inline const QString releaseNotesHeading = QStringLiteral("Release Notes");
    static inline const QString downloadLabel = QStringLiteral("Download & Update");
    static inline const QString notOpenedMessage =
        QStringLiteral("Could not open download URL. Please check internet connection.");

    ForceUpdateBarrierController(AppVersionManifest manifest, UrlOpenerClient& opener, PendingCount pendingCount,
                                 QObject* parent = nullptr);

    // "Kestro POS requires version <minimum, else latest> to stay compatible with
    // the restaurant cloud."
    QString requirementText() const;
    std::optional<QString> releaseNotes() const;
    // "<count> offline orders safely preserved on device".
    static QString pendingText(int count);

    // Reads the waiting rows again. The figure shown stays until the new one
    // arrives; a read that fails shows 0, and a read overtaken by a later one
    // changes nothing.
    QCoro::Task<> reloadPendingCount();

    // "Download & Update": opens the download link; completes with the failure
    // notice to show, none when there is nothing to say.
    QCoro::Task<std::optional<QString>> launchDownload();

private:
    AppVersionManifest _manifest;
    UrlOpenerClient& _opener;
    PendingCount _pendingCount;
    int _countRequest = 0;
};
