/*
 * Carries out pairing, sign-in, station and approval operations as back-end requests and saves
 * their outcome in the terminal configuration. Pairing and staff sign-in read the whole reply into
 * its record before they save, so a failed request or an unreadable reply leaves the stored
 * session alone. Pairing also settles who owns the local database before it saves. Two operations
 * go on without the back end's consent to some degree: a station switch is stored unless it is
 * refused, and a manager PIN is checked locally when no verdict came.
 */
#include "pos/repositories/auth_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_endpoints.h"
#include "core/api/api_exception.h"
#include "core/config/app_env.h"
#include "core/config/terminal_config_service.h"
#include "core/storage/local_database_service.h"
#include "core/utils/clock.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/outbox_repository.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <exception>

namespace {

const QString logPrefix = QStringLiteral("🔐 [AuthRepository]: ");
const QString invalidSubdomainMessage = QStringLiteral("Enter a valid restaurant subdomain");

void logLine(const QString& text)
{
    qDebug().noquote() << logPrefix + text;
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The whole text must match, so an empty label or one with a colon, slash, space or at sign fails:
// "roma:80" cannot bring a port into the host name.
bool isDnsLabel(const QString& label)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9-]{1,63}")));
    return pattern.match(label).hasMatch();
}

// On label boundaries only: "evil-example.com" is not on "example.com".
bool isOnBaseDomain(const QString& host)
{
    const QString domain = AppEnv::baseDomain();
    return host.compare(domain, Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive);
}

// Falls back in steps so that pairing ends with a location in every case: the default id, then the
// first one listed, then the built-in fallback. With default 7 and locations 3 and 5, location 3
// is taken.
AvailableLocation chooseLocation(const TenantLoginResponse& response)
{
    const auto preferred = std::find_if(
        response.locations.cbegin(), response.locations.cend(),
        [&response](const AvailableLocation& location) { return location.id == response.defaultLocationId; });
    if (preferred != response.locations.cend()) {
        return *preferred;
    }
    return response.locations.isEmpty() ? AvailableLocation::fallback() : response.locations.first();
}

// Same steps as for the location; when several terminals are marked as default, the first of them
// wins.
AvailableTerminal chooseTerminal(const AvailableLocation& location)
{
    const auto preferred = std::find_if(location.terminals.cbegin(), location.terminals.cend(),
                                        [](const AvailableTerminal& terminal) { return terminal.isDefault; });
    if (preferred != location.terminals.cend()) {
        return *preferred;
    }
    return location.terminals.isEmpty() ? AvailableTerminal::fallback() : location.terminals.first();
}

// The pairing to store: the reply's tenant and subdomain (not the typed one)
// with the chosen station.
TerminalConfigService::TenantSessionValues tenantSessionOf(const TenantLoginResponse& response)
{
    const AvailableLocation location = chooseLocation(response);
    // Picked from the chosen location's own terminals, so the stored pair belongs together.
    const AvailableTerminal terminal = chooseTerminal(location);
    // Designated initialisers have to follow the order in which the struct declares its fields;
    // reordering them here does not compile.
    return {.deviceToken = response.token,
            .locationId = location.id,
            .locationName = location.name,
            .subdomain = response.subdomain,
            .tenantId = response.tenantId,
            .tenantName = response.tenantName,
            .terminalId = QString::number(terminal.id),
            .terminalName = terminal.name};
}

// The reply's staff member, not the id that was sent.
TerminalConfigService::StaffSessionValues staffSessionOf(const StaffSession& session)
{
    return {
        .token = session.token, .staffId = session.staff.id, .name = session.staff.name, .role = session.staff.role};
}

// Fails with the JSON type error, not an ApiException. In authorizeManagerPin it therefore reaches
// the general handler and leads to the cached managers.
void requireObject(const Json& value)
{
    if (!value.is_object()) {
        JsonRead::throwTypeError(value, "object");
    }
}

// Only `id` and `name` name a location here, not their alternatives. A
// location listing no terminals of its own takes the bootstrap's terminals
// when it is the current one, else the single fallback terminal.
AvailableLocation offeredLocation(const Json& element, qint64 currentLocationId,
                                  const QList<AvailableTerminal>& currentTerminals)
{
    AvailableLocation location;
    location.id = JsonRead::readInt(element, "id", 1);
    location.name = JsonRead::readString(element, "name", QStringLiteral("Branch"));
    location.terminals = JsonRead::readObjectList<AvailableTerminal>(element, "terminals", AvailableTerminal::fromJson);
    // Ensures that no offered location has an empty terminal list. If the current location is 4,
    // an empty location 4 gets the bootstrap's terminals and an empty location 5 the fallback.
    if (location.terminals.isEmpty()) {
        location.terminals = location.id == currentLocationId && !currentTerminals.isEmpty()
            ? currentTerminals
            : QList<AvailableTerminal>{AvailableTerminal::fallback()};
    }
    return location;
}

// A manager PIN may be checked against the cached managers only when the back
// end gave no verdict: no answer, a server failure, or a reply that could not
// be read. Every 4xx, 408 and 429 included, is the back end's refusal.
bool leavesPinUnchecked(const ApiException& error)
{
    return !error.isClientError();
}

// Other statuses, 404 or 500 for example, count as a missing confirmation and do not stop the
// switch.
bool refusesStationSwitch(const ApiException& error)
{
    return error.status() == 401 || error.status() == 403;
}

} // namespace

// Only references are kept, so all six objects must outlive the repository.
AuthRepository::AuthRepository(ApiClient& api, TerminalConfigService& config, LocalDatabaseService& database,
                               LocalSettingsRepository& localSettings, OutboxRepository& outbox, const Clock& clock)
    : _api(api)
    , _config(config)
    , _database(database)
    , _localSettings(localSettings)
    , _outbox(outbox)
    , _clock(clock)
{
}

// The tenant host of a typed subdomain: a single label on the built-in domain,
// or a dotted name used as the host itself, which must then lie on that
// domain too. Nothing else may name the host the owner's password is sent to.
std::optional<QString> AuthRepository::tenantHostFor(const QString& subdomain)
{
    // Splitting keeps empty parts, so an empty text, a trailing dot and "a..b" each produce an
    // empty label and fail the check below.
    const QStringList labels = subdomain.split(QLatin1Char('.'));
    if (!std::all_of(labels.cbegin(), labels.cend(), isDnsLabel)) {
        return std::nullopt;
    }
    // With a base domain of example.com, "roma" becomes "roma.example.com".
    if (labels.size() == 1) {
        return subdomain + QLatin1Char('.') + AppEnv::baseDomain();
    }
    // A dotted name is never extended: "roma.example.com" is returned as it stands,
    // "roma.example.org" yields nothing.
    return isOnBaseDomain(subdomain) ? std::optional<QString>(subdomain) : std::nullopt;
}

QCoro::Task<TenantLoginResponse> AuthRepository::loginTenant(QString login, QString password, QString subdomain)
{
    const QString typedSubdomain = subdomain.trimmed();
    // Resolved before the body is built, so a rejected name ends the call before the password is
    // put into a request.
    const std::optional<QString> host = tenantHostFor(typedSubdomain);
    if (!host.has_value()) {
        throw ApiException(QStringLiteral("INVALID_SUBDOMAIN"), invalidSubdomainMessage);
    }
    Json body;
    body["login"] = login.trimmed();
    body["password"] = password.trimmed();
    // The body and X-Tenant-Subdomain carry the name as typed, while Host and X-Tenant-Host carry
    // the resolved host. For a dotted name the two are the same text.
    body["subdomain"] = typedSubdomain;
    ApiHeaders headers;
    headers.set(QStringLiteral("Host"), *host);
    headers.set(QStringLiteral("X-Tenant-Subdomain"), typedSubdomain);
    headers.set(QStringLiteral("X-Tenant-Host"), *host);
    const Json reply =
        co_await whileAlive(this, _api.post(QStringLiteral("/auth/login"), std::move(body), std::move(headers)));
    requireObject(reply);
    // Read in full before the next step, so that a reply of the wrong shape cannot cause the
    // database to be set aside.
    const TenantLoginResponse response = TenantLoginResponse::fromJson(reply);
    // Has to finish before the session is saved. If it throws, the earlier pairing stays in force;
    // in the other order a failure would leave the new restaurant paired with the old one's
    // records.
    co_await _giveDatabaseTo(response.tenantId);
    TerminalConfigService::TenantSessionValues values = tenantSessionOf(response);
    co_await whileAlive(this, _config.saveTenantSession(std::move(values)));
    co_return response;
}

// Another restaurant's file is kept beside the fresh one, named after its
// restaurant and the moment it was set aside. Work it holds that never
// reached the back end (a terminal unpaired other than through "Switch
// Restaurant") is counted, so it is said, not silently left behind.
QCoro::Task<> AuthRepository::_giveDatabaseTo(qint64 tenantId)
{
    const std::optional<qint64> fileTenantId = co_await whileAlive(this, _localSettings.getCachedTenantId());
    if (!fileTenantId.has_value() || *fileTenantId == tenantId) {
        co_return;
    }
    // Counted before the file is set aside, because afterwards the outbox is that of the fresh
    // file.
    const OutboxCounts unsynced = co_await whileAlive(this, _outbox.getCounts());
    // Uses the number of the restaurant being left, not the new one. For restaurant 12 at
    // 09:07:03.250 UTC the label starts with "tenant12-" and ends in "T090703250Z"; the
    // milliseconds keep labels made in quick succession apart.
    const QString label = QStringLiteral("tenant%1-%2")
                              .arg(*fileTenantId)
                              .arg(_clock.now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'")));
    // Dead letters count as unsynced too: 3 pending and 2 dead letters are passed on as 5.
    const QString asidePath =
        co_await whileAlive(this, _database.setAside(label, unsynced.pending + unsynced.deadLetter));
    logLine(QStringLiteral("restaurant %1 paired; the local data of restaurant %2 is kept at %3")
                .arg(tenantId)
                .arg(*fileTenantId)
                .arg(asidePath));
}

QCoro::Task<StaffSession> AuthRepository::loginPin(QString pin, qint64 staffId)
{
    Json body;
    body["pin"] = pin.trimmed();
    body["staff_id"] = staffId;
    const Json reply = co_await whileAlive(this, _api.post(QStringLiteral("/auth/pin"), std::move(body)));
    requireObject(reply);
    const StaffSession session = StaffSession::fromJson(reply);
    TerminalConfigService::StaffSessionValues values = staffSessionOf(session);
    // Awaited before the session is returned, so a caller that goes on from here finds it stored,
    // and a failed save fails the sign-in.
    co_await whileAlive(this, _config.saveStaffSession(std::move(values)));
    co_return session;
}

// Sends no request, so signing out works without a connection.
QCoro::Task<> AuthRepository::logout()
{
    co_await whileAlive(this, _config.clearStaffSession());
}

// Clears the stored pairing and leaves the database file alone; the next loginTenant decides
// whether that file is kept.
QCoro::Task<> AuthRepository::logoutTenant()
{
    co_await whileAlive(this, _config.clearTenantSession());
}

// The parameters are unnamed because they are not used: the request carries no station chosen by
// the caller.
QCoro::Task<Json> AuthRepository::getBootstrap(std::optional<qint64>, std::optional<qint64>)
{
    const Json reply = co_await whileAlive(this, _api.get(QStringLiteral("/bootstrap")));
    Json bootstrap = JsonRead::unwrapData(reply);
    requireObject(bootstrap);
    const auto serverLocation = bootstrap.find("location");
    // A bootstrap without a location object is still returned; the stored location then simply
    // stays.
    if (serverLocation != bootstrap.end() && serverLocation->is_object()) {
        // An id that is not a whole number, such as the text "5" or 5.5, is passed over in the
        // same way.
        const auto id = serverLocation->find("id");
        // The server's location wins over the stored one.
        if (id != serverLocation->end() && id->is_number_integer()) {
            const qint64 serverLocationId = JsonRead::toInt(*id);
            // Writes only on a difference. With 3 stored and 5 received, 5 is saved before the
            // bootstrap is returned, which getAvailableLocations relies on.
            if (serverLocationId != _config.locationId()) {
                co_await whileAlive(this, _config.setLocationId(serverLocationId));
            }
        }
    }
    co_return bootstrap;
}

QCoro::Task<> AuthRepository::switchStation(qint64 locationId, QString locationName, QString terminalName,
                                            qint64 terminalId)
{
    try {
        Json body;
        body["location_id"] = locationId;
        co_await whileAlive(this, _api.post(QStringLiteral("/system/switch-location"), std::move(body)));
    } catch (const ApiException& error) {
        // This handler must stand before the general one, which would otherwise swallow the
        // refusal and let the station be stored.
        if (refusesStationSwitch(error)) {
            throw;
        }
        logLine(QStringLiteral("switch-location not confirmed, station stored anyway: %1").arg(error.toString()));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("switch-location not confirmed, station stored anyway: %1").arg(errorText(error)));
    }
    // Lies outside the try block, so a failure to store does reach the caller. The names are taken
    // by value because they are still needed here, after the first await.
    co_await whileAlive(this,
                        _config.setLocationAndTerminal(locationId, std::move(locationName), QString::number(terminalId),
                                                       std::move(terminalName)));
}

QCoro::Task<QList<AvailableLocation>> AuthRepository::getAvailableLocations()
{
    const Json bootstrap = co_await getBootstrap();
    const Json offered = JsonRead::readArray(bootstrap, "available_locations");
    const auto currentTerminals =
        JsonRead::readObjectList<AvailableTerminal>(bootstrap, "terminals", AvailableTerminal::fromJson);
    // Read after getBootstrap, which may just have replaced the stored id; read earlier, the
    // bootstrap's terminals could go to the wrong location.
    const qint64 currentLocationId = _config.locationId();

    QList<AvailableLocation> locations;
    for (const Json& element : offered) {
        // One element that is not an object fails the whole list; no partial list is returned.
        requireObject(element);
        locations.append(offeredLocation(element, currentLocationId, currentTerminals));
    }
    co_return locations;
}

QCoro::Task<ManagerAuthorizationResult> AuthRepository::authorizeManagerPin(QString pin, QString actionType)
{
    try {
        Json body;
        body["pin"] = pin.trimmed();
        body["action_type"] = actionType;
        const Json reply = co_await whileAlive(this, _api.post(QStringLiteral("/auth/manager-pin"), std::move(body)));
        requireObject(reply);
        co_return ManagerAuthorizationResult::fromJson(reply);
    } catch (const ApiException& error) {
        // A refused PIN is a verdict and is returned as a result. It does not go on to the cached
        // managers, who might still match an outdated PIN.
        if (error.status() == 401) {
            co_return ManagerAuthorizationResult::invalidPin();
        }
        if (!leavesPinUnchecked(error)) {
            throw;
        }
        logLine(QStringLiteral("manager PIN not checked by the back end (%1); checking the cached managers")
                    .arg(error.code()));
    } catch (const std::exception& error) {
        // Also reached when the reply arrived but did not fit the record, through requireObject or
        // fromJson.
        logLine(
            QStringLiteral("manager PIN reply unreadable (%1); checking the cached managers").arg(errorText(error)));
    }
    // Stands after the handlers because C++ does not allow co_await inside a catch block; both
    // handlers fall through to here when the PIN is still unchecked.
    co_return co_await _offlineManagerAuthorization(std::move(pin));
}

QCoro::Task<ManagerAuthorizationResult> AuthRepository::_offlineManagerAuthorization(QString pin)
{
    try {
        // The lookup is given the paired restaurant's id along with the PIN.
        const std::optional<StaffUser> manager =
            co_await whileAlive(this, _localSettings.verifyManagerPin(pin, _config.tenantId()));
        if (manager.has_value()) {
            ManagerAuthorizationResult result;
            result.success = true;
            result.managerId = manager->id;
            result.managerName = manager->name;
            co_return result;
        }
    } catch (const std::exception& error) {
        // A lookup that fails ends like a PIN that matches nobody: the caller gets a denial, and
        // only the log tells the two apart.
        logLine(QStringLiteral("offline manager check failed: %1").arg(errorText(error)));
    }
    co_return ManagerAuthorizationResult::invalidPin();
}

// Module comes before type in the parameters, and as both are QString a swapped call still
// compiles.
QCoro::Task<Json> AuthRepository::createRemoteApproval(QString actionModule, QString actionType, QString contextDetails,
                                                       qint64 managerId, double impactAmount)
{
    Json body;
    body["action_type"] = actionType;
    body["action_module"] = actionModule;
    body["impact_amount"] = impactAmount;
    body["context_details"] = contextDetails;
    body["manager_id"] = managerId;
    co_return co_await whileAlive(this, _api.post(QStringLiteral("/approvals"), std::move(body)));
}

QCoro::Task<Json> AuthRepository::getApprovalStatus(qint64 approvalId)
{
    co_return co_await whileAlive(this, _api.get(ApiEndpoints::approvalDetails(approvalId)));
}

QCoro::Task<bool> AuthRepository::cancelApproval(qint64 approvalId)
{
    try {
        co_await whileAlive(this, _api.del(ApiEndpoints::approvalDetails(approvalId)));
        // Reached whenever the request completes without throwing; the reply's content is not
        // examined.
        co_return true;
    } catch (const std::exception& error) {
        // Every failure becomes false, so a caller cannot tell a refused cancellation from a lost
        // connection except through the log.
        logLine(QStringLiteral("approval %1 not cancelled: %2").arg(approvalId).arg(errorText(error)));
    }
    co_return false;
}
