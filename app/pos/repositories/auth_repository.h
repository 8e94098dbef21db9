#pragma once

#include "core/models/available_location.h"
#include "core/models/manager_authorization_result.h"
#include "core/models/staff_session.h"
#include "core/models/tenant_login_response.h"
#include "core/utils/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;
class Clock;
class LocalDatabaseService;
class LocalSettingsRepository;
class OutboxRepository;
class TerminalConfigService;

// Who works at this terminal: pairing with a tenant, staff sign-in and
// sign-out, the bootstrap of the current station, station switching, manager
// PIN checks (online, else against the cached managers) and remote approvals.
// It keeps no state of its own; what it changes lives in TerminalConfigService.
//
// Unless an operation says otherwise, every failure (an ApiException, or a
// reply that does not fit the record read) reaches the caller unchanged and
// nothing is stored.
class AuthRepository : public QObject {
public:
    AuthRepository(ApiClient& api, TerminalConfigService& config, LocalDatabaseService& database,
                   LocalSettingsRepository& localSettings, OutboxRepository& outbox, const Clock& clock);

    // Pairs the terminal. The subdomain must be a DNS label, or labels joined
    // by dots naming a host on the built-in domain; anything else fails with
    // an ApiException "Enter a valid restaurant subdomain" before any request
    // carries the password.
    //
    // The local database holds one restaurant's records (its tables name no
    // restaurant). When the back end pairs a restaurant other than the one
    // the file's cached settings name, the file is set aside before anything
    // is stored and a fresh one starts; a file naming none, or the same
    // restaurant, is kept. A set-aside that fails fails the pairing with its
    // DatabaseError, and nothing is stored.
    QCoro::Task<TenantLoginResponse> loginTenant(QString login, QString password, QString subdomain);
    // The host a trimmed subdomain names under that rule, or none when it may
    // not be used.
    static std::optional<QString> tenantHostFor(const QString& subdomain);
    // A 401 means a wrong PIN.
    QCoro::Task<StaffSession> loginPin(QString pin, qint64 staffId);
    QCoro::Task<> logout();
    QCoro::Task<> logoutTenant();

    // The bootstrap object of the stored station. A location id from the server
    // other than the stored one is stored. The client sends the stored station
    // with every request, so a caller naming a station names the stored one (a
    // station switch stores the new station before it loads the bootstrap).
    QCoro::Task<Json> getBootstrap(std::optional<qint64> locationId = std::nullopt,
                                   std::optional<qint64> terminalId = std::nullopt);
    // Announces the new location to the back end, then stores the station.
    // A 401 or 403 refuses the switch and nothing is stored; any other failure
    // of the announcement is ignored.
    QCoro::Task<> switchStation(qint64 locationId, QString locationName, QString terminalName, qint64 terminalId);
    QCoro::Task<QList<AvailableLocation>> getAvailableLocations();

    // Yields a result for a PIN the back end checked or refused with 401.
    // Another refusal (a 4xx, or a status that is neither success nor server
    // failure) is thrown. Only without an answer, on a 5xx or an unreadable
    // reply is the PIN checked against the cached managers.
    QCoro::Task<ManagerAuthorizationResult> authorizeManagerPin(QString pin, QString actionType);

    // Both yield the reply object itself, not its `data`.
    QCoro::Task<Json> createRemoteApproval(QString actionModule, QString actionType, QString contextDetails,
                                           qint64 managerId, double impactAmount);
    QCoro::Task<Json> getApprovalStatus(qint64 approvalId);
    // Whether the back end took the cancellation; never fails.
    QCoro::Task<bool> cancelApproval(qint64 approvalId);

private:
    QCoro::Task<ManagerAuthorizationResult> _offlineManagerAuthorization(QString pin);
    QCoro::Task<> _giveDatabaseTo(qint64 tenantId);

    ApiClient& _api;
    TerminalConfigService& _config;
    LocalDatabaseService& _database;
    LocalSettingsRepository& _localSettings;
    OutboxRepository& _outbox;
    const Clock& _clock;
};
