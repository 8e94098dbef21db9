/*
 * Works out whether the running version may carry on, should be offered an update or must update.
 * The text from getCurrentVersionString goes with a manifest into evaluate, while snoozeUpdate and
 * isSnoozed share two preference keys that record a postponement. The collaborators are borrowed
 * pointers, set by the constructor or attach and cleared by detach, so the methods that use them
 * test for null first. The pending mandatory update is held in memory and is untouched by attach
 * and detach.
 */
#include "core/services/app_version_service.h"

#include "core/platform/application_info_client.h"
#include "core/services/semantic_version.h"
#include "core/services/telemetry_service.h"
#include "core/storage/preferences_store.h"
#include "core/utils/detached_task.h"

#include <QDateTime>
#include <QDebug>

#include <exception>
#include <stdexcept>

namespace {

// Rethrows the stored exception to get at its text. The pointer must not be null, which holds in
// evaluate because it comes from current_exception inside a handler.
QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        return QString::fromUtf8(known.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Takes the pointer by value so that the coroutine's frame keeps the exception alive after
// evaluate has returned.
QCoro::Task<> reportFailure(std::exception_ptr error)
{
    co_await TelemetryService::captureException(error, QString());
}

} // namespace

AppVersionService::AppVersionService(ApplicationInfoClient* applicationInfo, PreferencesStore* preferences, Clock now)
    : _applicationInfo(applicationInfo)
    , _preferences(preferences)
    , _now(std::move(now))
{
}

AppVersionService& AppVersionService::instance()
{
    static AppVersionService service;
    return service;
}

// Takes no ownership: both objects must outlive their use here, or detach must run before they go.
void AppVersionService::attach(ApplicationInfoClient& applicationInfo, PreferencesStore& preferences)
{
    _applicationInfo = &applicationInfo;
    _preferences = &preferences;
}

void AppVersionService::detach()
{
    _applicationInfo = nullptr;
    _preferences = nullptr;
}

QCoro::Task<QString> AppVersionService::getCurrentVersionString()
{
    try {
        if (_applicationInfo == nullptr) {
            // Thrown to the handler below, so a missing client ends in the same log line and
            // fallback as a failed platform call.
            throw std::runtime_error("no application information attached");
        }
        const ApplicationInfo info = co_await _applicationInfo->info();
        // Version 1.4.0 with build number 12 gives "1.4.0+12", a form that SemanticVersion can
        // parse.
        co_return info.buildNumber.isEmpty() ? info.version : info.version + u'+' + info.buildNumber;
    } catch (const std::exception& error) {
        qDebug().noquote()
            << QStringLiteral("⚠️ [AppVersionService]: Could not read the application information (%1); using %2.")
                   .arg(QString::fromUtf8(error.what()), fallbackVersion);
    }
    co_return fallbackVersion;
}

UpdateRequirement AppVersionService::evaluate(const QString& currentVersion, const AppVersionManifest& manifest) const
{
    try {
        return _compare(currentVersion, manifest);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        qDebug().noquote()
            << QStringLiteral("🚨 [AppVersionService]: Error evaluating app version: %1\n").arg(describe(error));
        // evaluate is an ordinary function and cannot wait, so the report runs detached and the
        // answer is returned without its outcome.
        runDetached(reportFailure(error), QStringLiteral("AppVersionService"));
        return UpdateRequirement::none;
    }
}

// The mandatory rules come before the optional one, because a version below the minimum is usually
// below the latest too. With minimum 1.1.0, latest 1.3.0 and no force flag, 1.0.9 is mandatory,
// 1.2.0 optional and 1.3.0 none.
UpdateRequirement AppVersionService::_compare(const QString& currentVersion, const AppVersionManifest& manifest) const
{
    const std::optional<SemanticVersion> current = SemanticVersion::tryParse(currentVersion);
    if (!current) {
        qDebug().noquote()
            << QStringLiteral(
                   "⚠️ [AppVersionService]: Could not parse the current version \"%1\"; the check fails open.")
                   .arg(currentVersion);
        return UpdateRequirement::none;
    }
    // An unreadable minimum or latest version does not end the check; it just leaves out the
    // comparisons that need it.
    const std::optional<SemanticVersion> minimum = SemanticVersion::tryParse(manifest.minSupportedVersion);
    const std::optional<SemanticVersion> latest = SemanticVersion::tryParse(manifest.latestVersion);

    // The force flag compels only a register that is not already on the latest.
    if (manifest.forceUpdate && (!latest || *current < *latest)) {
        // With an unreadable latest version there is nothing to show the register is up to date,
        // so the flag compels it.
        return UpdateRequirement::mandatory;
    }
    if (minimum && *current < *minimum) {
        return UpdateRequirement::mandatory;
    }
    if (latest && *current < *latest) {
        return UpdateRequirement::optional;
    }
    return UpdateRequirement::none;
}

// The postponement covers one exact version text, so a newer release is offered even within the
// day. It ends at the stored moment itself: with a deadline of 5000, a clock at 4999 is still
// snoozed and one at 5000 is not.
QCoro::Task<bool> AppVersionService::isSnoozed(QString version)
{
    if (_preferences == nullptr) {
        co_return false;
    }
    const std::optional<QString> snoozedVersion = _preferences->getString(snoozedVersionKey);
    const std::optional<qint64> until = _preferences->getInt(snoozedUntilKey);
    co_return snoozedVersion == version&& until.has_value() && _now() < *until;
}

QCoro::Task<> AppVersionService::snoozeUpdate(QString version)
{
    // The day runs from the request, not from the end of the writes: a clock at 1,000,000 gives a
    // deadline of 87,400,000.
    const qint64 until = _now() + snoozeMs;
    try {
        co_await _storeSnooze(version, until);
        qDebug().noquote()
            << QStringLiteral("💤 [AppVersionService]: Optional update snoozed for version %1 until 24h.").arg(version);
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("⚠️ [AppVersionService]: Failed to save snooze state: %1")
                                  .arg(QString::fromUtf8(error.what()));
    }
}

// Lets failures out, including the one for missing preferences; snoozeUpdate catches and logs
// them.
QCoro::Task<> AppVersionService::_storeSnooze(QString version, qint64 untilMs)
{
    if (_preferences == nullptr) {
        throw std::runtime_error("no preferences attached");
    }
    co_await _preferences->setString(snoozedVersionKey, std::move(version));
    co_await _preferences->setInt(snoozedUntilKey, untilMs);
}

// Returns a reference to the member, so a later set or clear shows through it; copy the value to
// keep it.
const std::optional<AppVersionManifest>& AppVersionService::pendingMandatoryUpdate() const
{
    return _pendingMandatoryUpdate;
}

void AppVersionService::setPendingMandatoryUpdate(std::optional<AppVersionManifest> manifest)
{
    _pendingMandatoryUpdate = std::move(manifest);
}

void AppVersionService::clearPendingMandatoryUpdate()
{
    _pendingMandatoryUpdate.reset();
}

// This is wall-clock time, so moving the system clock lengthens or shortens a running
// postponement.
AppVersionService::Clock AppVersionService::defaultClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}
