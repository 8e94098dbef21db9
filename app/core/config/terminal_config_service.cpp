/*
 * Keeps a terminal's pairing, station and staff sign-in across restarts, with plain values in the
 * preferences and the two tokens in the credential store plus a copy in memory. Reads are answered
 * at once from the preferences or that copy. A service comes from create, which loads the tokens
 * and tidies what earlier runs left before handing it over. Later writes go through _announcing,
 * which emits changed when they end, even after a refused write. Without a credential store the
 * tokens live in memory alone.
 */
#include "core/config/terminal_config_service.h"

#include "core/config/app_env.h"
#include "core/storage/credential_store.h"
#include "core/storage/keychain_credential_store.h"
#include "core/storage/preferences_store.h"
#include "core/utils/detached_task.h"
#include "engine/while_alive.h"

#include <QDebug>
#include <QUrl>

#include <array>
#include <exception>

namespace {

// These texts are the storage format: a renamed key leaves the value an installed terminal has
// saved unread, and the terminal falls back to its default or to no value.
const QString serverUrlKey = QStringLiteral("pos_server_url");
const QString tenantIdKey = QStringLiteral("pos_tenant_id");
const QString tenantSubdomainKey = QStringLiteral("pos_tenant_subdomain");
const QString tenantHostKey = QStringLiteral("pos_tenant_host");
const QString tenantNameKey = QStringLiteral("pos_tenant_name");
const QString deviceTokenKey = QStringLiteral("pos_device_token");
const QString locationIdKey = QStringLiteral("pos_location_id");
const QString locationNameKey = QStringLiteral("pos_active_location_name");
const QString terminalIdKey = QStringLiteral("pos_terminal_id");
const QString terminalNameKey = QStringLiteral("pos_active_terminal_name");
const QString staffTokenKey = QStringLiteral("pos_staff_token");
const QString staffIdKey = QStringLiteral("pos_staff_id");
const QString staffNameKey = QStringLiteral("pos_staff_name");
const QString staffRoleKey = QStringLiteral("pos_staff_role");
// Each token has the same key in the credential store and in the preferences it may still have to
// be moved from.
const std::array<QString, 2> tokenKeys = {deviceTokenKey, staffTokenKey};

// A session signed in offline gets a token of this form; it is no bearer credential.
const QString offlineTokenPrefix = QStringLiteral("offline_token_");
const QString defaultTerminalId = QStringLiteral("TERM-01");
constexpr qint64 defaultLocationId = 1;

const QString logSource = QStringLiteral("TerminalConfigService");

void warn(const QString& text)
{
    qWarning().noquote() << QStringLiteral("⚠️ [%1]: %2").arg(logSource, text);
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// On label boundaries only: "evil-example.com" is not on "example.com".
bool isOnBaseDomain(const QString& host)
{
    const QString domain = AppEnv::baseDomain();
    return host.compare(domain, Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive);
}

// An override may move the port or the path, never to another host or to a
// weaker scheme than https or the built-in one.
bool isAllowedServerOverride(const QString& text)
{
    // Strict parsing refuses malformed text instead of repairing it. Text without a scheme, such
    // as "example.com/api", parses as a mere path, so its host is empty and it is refused below.
    const QUrl override(text, QUrl::StrictMode);
    const QUrl builtIn(AppEnv::apiBaseUrl(), QUrl::StrictMode);
    if (!override.isValid() || override.host().isEmpty() || !builtIn.isValid()) {
        return false;
    }
    const QString scheme = override.scheme().toLower();
    // With a built-in "http" address both "http" and "https" pass; with a built-in "https" one,
    // only "https" does. Port and path are not compared.
    return override.host().compare(builtIn.host(), Qt::CaseInsensitive) == 0
        && (scheme == QLatin1String("https") || scheme == builtIn.scheme().toLower());
}

bool isUsable(const std::optional<QString>& token)
{
    return token.has_value() && !token->isEmpty();
}

} // namespace

QCoro::Task<std::unique_ptr<TerminalConfigService>> TerminalConfigService::create(PreferencesStore& preferences,
                                                                                  CredentialStore& credentials)
{
    std::unique_ptr<TerminalConfigService> service(new TerminalConfigService(preferences, credentials));
    // The order matters: the move may replace a loaded token, so it follows the load, and the
    // offline check comes after both because either source can hold such a token. An exception
    // from a step leaves the caller without a service, and the unique_ptr frees the half-prepared
    // one.
    co_await service->_loadTokens();
    co_await service->_moveTokensOutOfPreferences();
    co_await service->_dropOfflineStaffToken();
    co_await service->_forgetOtherEnvironment();
    co_return service;
}

TerminalConfigService::TerminalConfigService(PreferencesStore& preferences, CredentialStore& credentials)
    : _preferences(preferences)
    , _credentials(credentials)
{
}

QString TerminalConfigService::serverUrl() const
{
    const auto stored = _preferences.getString(serverUrlKey);
    return stored.has_value() && !stored->isEmpty() ? *stored : AppEnv::apiBaseUrl();
}

std::optional<qint64> TerminalConfigService::tenantId() const
{
    return _preferences.getInt(tenantIdKey);
}

QString TerminalConfigService::tenantSubdomain() const
{
    return _preferences.getString(tenantSubdomainKey).value_or(QString());
}

QString TerminalConfigService::tenantHost() const
{
    return _preferences.getString(tenantHostKey).value_or(AppEnv::defaultTenantHost());
}

QString TerminalConfigService::tenantName() const
{
    return _preferences.getString(tenantNameKey).value_or(QString());
}

std::optional<QString> TerminalConfigService::deviceToken() const
{
    return _deviceToken;
}

bool TerminalConfigService::hasTenant() const
{
    return isUsable(_deviceToken);
}

qint64 TerminalConfigService::locationId() const
{
    return _preferences.getInt(locationIdKey).value_or(defaultLocationId);
}

QString TerminalConfigService::activeLocationName() const
{
    return _preferences.getString(locationNameKey).value_or(QString());
}

QString TerminalConfigService::terminalId() const
{
    return _preferences.getString(terminalIdKey).value_or(defaultTerminalId);
}

QString TerminalConfigService::activeTerminalName() const
{
    return _preferences.getString(terminalNameKey).value_or(QString());
}

std::optional<QString> TerminalConfigService::staffToken() const
{
    return _staffToken;
}

std::optional<qint64> TerminalConfigService::staffId() const
{
    return _preferences.getInt(staffIdKey);
}

std::optional<QString> TerminalConfigService::staffName() const
{
    return _preferences.getString(staffNameKey);
}

std::optional<QString> TerminalConfigService::staffRole() const
{
    return _preferences.getString(staffRoleKey);
}

bool TerminalConfigService::isAuthenticatedStaff() const
{
    // False after an offline sign-in too, because _writeStaffSession keeps no token for one;
    // staffId and staffName still tell who signed in.
    return isUsable(_staffToken);
}

std::optional<QString> TerminalConfigService::effectiveBearerToken() const
{
    // The staff token wins while it is a real credential. An empty or offline one gives way to the
    // device token, which may itself be absent, so callers must expect none.
    if (isUsable(_staffToken) && !_staffToken->startsWith(offlineTokenPrefix)) {
        return _staffToken;
    }
    return _deviceToken;
}

QCoro::Task<> TerminalConfigService::saveTenantSession(TenantSessionValues values)
{
    // Pairing also sets location and terminal, hence both flags. QCoro tasks start when they are
    // called, so the first write is already under way when _announcing receives the task.
    co_await _announcing(Change::tenant | Change::station, _writeTenantSession(std::move(values)));
}

QCoro::Task<> TerminalConfigService::saveStaffSession(StaffSessionValues values)
{
    co_await _announcing(Change::staff, _writeStaffSession(std::move(values)));
}

QCoro::Task<> TerminalConfigService::clearStaffSession()
{
    co_await _announcing(Change::staff, _removeStaffSession());
}

QCoro::Task<> TerminalConfigService::clearTenantSession()
{
    co_await _announcing(Change::tenant | Change::station | Change::staff, _removeTenantSession());
}

QCoro::Task<> TerminalConfigService::setLocationId(qint64 locationId)
{
    co_await _announcing(Change::station, whileAlive(this, _preferences.setInt(locationIdKey, locationId)));
}

QCoro::Task<> TerminalConfigService::setLocationAndTerminal(qint64 locationId, QString locationName, QString terminalId,
                                                            QString terminalName)
{
    co_await _announcing(
        Change::station,
        _writeLocationAndTerminal(locationId, std::move(locationName), std::move(terminalId), std::move(terminalName)));
}

// What was written before a refused write stays, so it is announced too.
QCoro::Task<> TerminalConfigService::_announcing(Changes what, QCoro::Task<> writes)
{
    std::exception_ptr failure;
    try {
        co_await std::move(writes);
    } catch (const OwnerGone&) {
        // OwnerGone passes straight on: emitting here would use a service that no longer exists.
        throw;
    } catch (...) {
        // Held back so that the signal goes out first; the caller then gets the same exception.
        failure = std::current_exception();
    }
    emit changed(what);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> TerminalConfigService::_writeTenantSession(TenantSessionValues values)
{
    const QString subdomain = values.subdomain.trimmed();
    // With base domain "example.com", "shop" becomes "shop.example.com", while a value that
    // already has a dot, such as "shop.example.com", is taken as the whole host.
    const QString host =
        subdomain.contains(QLatin1Char('.')) ? subdomain : subdomain + QLatin1Char('.') + AppEnv::baseDomain();
    // Each write waits for the one before, so a failure skips the later ones: if the token is
    // refused, the new tenant id is already stored but subdomain, host and station keep their old
    // values.
    co_await whileAlive(this, _preferences.setInt(tenantIdKey, values.tenantId));
    co_await _writeToken(deviceTokenKey, values.deviceToken.trimmed());
    co_await whileAlive(this, _preferences.setString(tenantSubdomainKey, subdomain));
    co_await whileAlive(this, _preferences.setString(tenantHostKey, host));
    co_await whileAlive(this, _preferences.setString(tenantNameKey, values.tenantName.trimmed()));
    co_await whileAlive(this, _preferences.setInt(locationIdKey, values.locationId));
    co_await whileAlive(this, _preferences.setString(locationNameKey, values.locationName.trimmed()));
    co_await whileAlive(this, _preferences.setString(terminalIdKey, values.terminalId.trimmed()));
    co_await whileAlive(this, _preferences.setString(terminalNameKey, values.terminalName.trimmed()));
}

QCoro::Task<> TerminalConfigService::_writeStaffSession(StaffSessionValues values)
{
    // An offline sign-in carries no bearer credential: the device token serves,
    // and an online session's token must not outlive it.
    if (values.token.startsWith(offlineTokenPrefix)) {
        // Done before the new name is written, so an offline user does not appear beside the
        // previous user's token.
        co_await _removeToken(staffTokenKey);
    } else {
        co_await _writeToken(staffTokenKey, values.token);
    }
    co_await whileAlive(this, _preferences.setInt(staffIdKey, values.staffId));
    co_await whileAlive(this, _preferences.setString(staffNameKey, values.name));
    co_await whileAlive(this, _preferences.setString(staffRoleKey, values.role));
}

QCoro::Task<> TerminalConfigService::_removeStaffSession()
{
    // The token goes first: if the store refuses, the exception ends the removal here and the
    // session stays whole, name and role included.
    co_await _removeToken(staffTokenKey);
    co_await whileAlive(this, _preferences.remove(staffIdKey));
    co_await whileAlive(this, _preferences.remove(staffNameKey));
    co_await whileAlive(this, _preferences.remove(staffRoleKey));
}

QCoro::Task<> TerminalConfigService::_removeTenantSession()
{
    // The server override, tenant host and station stay, so a terminal paired
    // again keeps them until the new pairing overwrites them.
    co_await whileAlive(this, _preferences.remove(tenantIdKey));
    co_await _removeToken(deviceTokenKey);
    co_await whileAlive(this, _preferences.remove(tenantSubdomainKey));
    co_await whileAlive(this, _preferences.remove(tenantNameKey));
    co_await whileAlive(this, _preferences.remove(locationNameKey));
    co_await whileAlive(this, _preferences.remove(terminalNameKey));
    co_await _removeStaffSession();
}

QCoro::Task<> TerminalConfigService::_writeLocationAndTerminal(qint64 locationId, QString locationName,
                                                               QString terminalId, QString terminalName)
{
    co_await whileAlive(this, _preferences.setInt(locationIdKey, locationId));
    co_await whileAlive(this, _preferences.setString(locationNameKey, locationName.trimmed()));
    co_await whileAlive(this, _preferences.setString(terminalIdKey, terminalId.trimmed()));
    co_await whileAlive(this, _preferences.setString(terminalNameKey, terminalName.trimmed()));
}

QCoro::Task<> TerminalConfigService::_loadTokens()
{
    try {
        _deviceToken = co_await whileAlive(this, _credentials.read(deviceTokenKey));
        _staffToken = co_await whileAlive(this, _credentials.read(staffTokenKey));
    } catch (const CredentialStoreUnavailable& error) {
        // From here on _writeToken, _removeToken and _forgetTokenAtStartup change memory only.
        _hasCredentialStore = false;
        warn(QStringLiteral("no credential store on this system (%1); the tokens are kept in memory only "
                            "and the terminal must be paired again after a restart")
                 .arg(errorText(error)));
    }
    // Any other failure (a locked keyring, an odd answer) ends the start-up
    // here: a terminal taken for unpaired would be paired over the pairing
    // the store still holds, and the steps after this would act on tokens
    // never read.
}

QCoro::Task<> TerminalConfigService::_moveTokensOutOfPreferences()
{
    for (const QString& key : tokenKeys) {
        const auto value = _preferences.getString(key);
        if (!value.has_value()) {
            continue;
        }
        // A copy still in the preferences replaces what the store gave. It is set before the
        // write, so the token serves this run even if the store refuses it.
        _token(key) = *value;
        if (_hasCredentialStore) {
            try {
                co_await whileAlive(this, _credentials.write(key, *value));
            } catch (const std::exception& error) {
                // Keep the only copy where it is; the next start tries again.
                warn(QStringLiteral("could not move %1 into the credential store: %2").arg(key, errorText(error)));
                continue;
            }
        }
        // Reached once the store holds the token, or when there is no store and memory is the only
        // place left for it. Removing it earlier could lose the token if the write failed.
        _removePreferenceAtStartup(key);
    }
}

QCoro::Task<> TerminalConfigService::_dropOfflineStaffToken()
{
    // Such a token can come from the store or from the preferences. Only the token goes; the staff
    // id, name and role stay.
    if (_staffToken.has_value() && _staffToken->startsWith(offlineTokenPrefix)) {
        co_await _forgetTokenAtStartup(staffTokenKey);
    }
}

QCoro::Task<> TerminalConfigService::_forgetOtherEnvironment()
{
    // Only a stored host is judged; a terminal without one uses the built-in default host and
    // keeps its pairing.
    const auto host = _preferences.getString(tenantHostKey);
    if (host.has_value() && !isOnBaseDomain(*host)) {
        qDebug().noquote() << QStringLiteral("🔁 [%1]: tenant host %2 is not on %3; the pairing is forgotten")
                                  .arg(logSource, *host, AppEnv::baseDomain());
        _removePreferenceAtStartup(tenantHostKey);
        _removePreferenceAtStartup(tenantSubdomainKey);
        co_await _forgetTokenAtStartup(deviceTokenKey);
        _removePreferenceAtStartup(tenantIdKey);
        _removePreferenceAtStartup(serverUrlKey);
    }
    // Also runs when the host is fine, since an override can be wrong by itself. After the branch
    // above it finds none, as that key is already gone from memory.
    _dropForeignServerOverride();
}

void TerminalConfigService::_dropForeignServerOverride()
{
    const auto override = _preferences.getString(serverUrlKey);
    if (override.has_value() && !override->isEmpty() && !isAllowedServerOverride(*override)) {
        qDebug().noquote()
            << QStringLiteral("🔁 [%1]: server override %2 is not allowed; it is removed").arg(logSource, *override);
        _removePreferenceAtStartup(serverUrlKey);
    }
}

std::optional<QString>& TerminalConfigService::_token(const QString& key)
{
    // The reference lets callers assign or reset the token itself. Any key but the device token's
    // means the staff token, so pass one of tokenKeys.
    return key == deviceTokenKey ? _deviceToken : _staffToken;
}

QCoro::Task<> TerminalConfigService::_writeToken(QString key, QString value)
{
    // The store comes first: if it refuses, the exception leaves the copy in memory unchanged and
    // the two still agree. Key and value are taken by value because they must last through the
    // wait.
    if (_hasCredentialStore) {
        co_await whileAlive(this, _credentials.write(key, value));
    }
    _token(key) = value;
}

QCoro::Task<> TerminalConfigService::_removeToken(QString key)
{
    if (_hasCredentialStore) {
        co_await whileAlive(this, _credentials.remove(key));
    }
    _token(key).reset();
}

// Unlike _removeToken, this clears memory before the store and does not pass on the store's
// failure, so start-up goes on with the token out of use.
QCoro::Task<> TerminalConfigService::_forgetTokenAtStartup(QString key)
{
    // Forgotten at once in memory; a store that refuses is only reported, the
    // next start tries again.
    _token(key).reset();
    if (!_hasCredentialStore) {
        co_return;
    }
    try {
        co_await whileAlive(this, _credentials.remove(key));
    } catch (const std::exception& error) {
        warn(QStringLiteral("could not remove %1 from the credential store: %2").arg(key, errorText(error)));
    }
}

// For the steps under create only: _removeTenantSession waits for its removals instead, so its
// caller hears of a refusal.
void TerminalConfigService::_removePreferenceAtStartup(const QString& key)
{
    // The removal shows in memory at once; the write to disk is not waited for.
    runDetached(_preferences.remove(key), logSource);
}
