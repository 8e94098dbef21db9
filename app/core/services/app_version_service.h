#pragma once

#include "core/services/app_version_manifest.h"
#include "core/services/update_requirement.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ApplicationInfoClient;
class PreferencesStore;

// The version gate: the running version, how it stands against the back end's
// version policy, the cashier's one-day postponement of an optional update, and a
// mandatory update held back while a sale is open. No operation fails: each falls
// back as the register must keep running.
class AppVersionService {
public:
    using Clock = std::function<qint64()>; // now, in milliseconds since the epoch

    static inline const QString snoozedVersionKey = QStringLiteral("snoozed_update_version");
    static inline const QString snoozedUntilKey = QStringLiteral("snoozed_update_until");
    static constexpr qint64 snoozeMs = 86'400'000;
    static inline const QString fallbackVersion = QStringLiteral("1.0.0+1");

    // Either collaborator may be absent until start-up attaches it: without the
    // application information the version is the fallback, without preferences
    // nothing is postponed.
    explicit AppVersionService(ApplicationInfoClient* applicationInfo = nullptr,
                               PreferencesStore* preferences = nullptr, Clock now = defaultClock());

    // The process-wide service, created at first use; start-up attaches the platform.
    static AppVersionService& instance();
    void attach(ApplicationInfoClient& applicationInfo, PreferencesStore& preferences);
    // Back to no collaborators, as before start-up attached them.
    void detach();

    // "<version>+<build number>", the version alone without a build number,
    // "1.0.0+1" when the platform cannot tell.
    QCoro::Task<QString> getCurrentVersionString();
    UpdateRequirement evaluate(const QString& currentVersion, const AppVersionManifest& manifest) const;
    QCoro::Task<bool> isSnoozed(QString version);
    QCoro::Task<> snoozeUpdate(QString version);

    const std::optional<AppVersionManifest>& pendingMandatoryUpdate() const;
    void setPendingMandatoryUpdate(std::optional<AppVersionManifest> manifest);
    void clearPendingMandatoryUpdate();

    static Clock defaultClock();

private:
    UpdateRequirement _compare(const QString& currentVersion, const AppVersionManifest& manifest) const;
    QCoro::Task<> _storeSnooze(QString version, qint64 untilMs);

    ApplicationInfoClient* _applicationInfo;
    PreferencesStore* _preferences;
    Clock _now;
    std::optional<AppVersionManifest> _pendingMandatoryUpdate;
};
