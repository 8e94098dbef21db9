#pragma once

#include <QFlags>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CredentialStore;
class PreferencesStore;

// Everything that makes this computer a particular register: the pairing with a
// tenant, the station it works as, an optional server override and the signed-in
// staff member. The two tokens live in the credential store, the rest in the
// preferences. Every getter answers from memory, because the HTTP client reads
// several of them for each request.
//
// Every writer announces what it changed once it ends, also when a refused
// write ended it part-way, so screens follow the terminal without polling.
class TerminalConfigService : public QObject {
    Q_OBJECT

public:
    enum class Change {
        tenant = 0x1,  // the pairing: tenant, device token, subdomain, host
        station = 0x2, // the location and terminal, ids and names
        staff = 0x4,   // the signed-in staff member and token
    };
    Q_DECLARE_FLAGS(Changes, Change)

    struct TenantSessionValues {
        QString deviceToken;
        qint64 locationId = 0;
        QString locationName;
        QString subdomain;
        qint64 tenantId = 0;
        QString tenantName;
        QString terminalId;
        QString terminalName;
    };

    struct StaffSessionValues {
        QString token;
        qint64 staffId = 0;
        QString name;
        QString role;
    };

    // Reads both tokens once and cleans the stored values before anyone can ask
    // for them. Both stores must outlive the service. With no credential store
    // at all the tokens are kept in memory only, for this run; a store that
    // fails a read fails this with its CredentialStoreError, before any value
    // is cleaned.
    static QCoro::Task<std::unique_ptr<TerminalConfigService>> create(PreferencesStore& preferences,
                                                                      CredentialStore& credentials);

    QString serverUrl() const;
    std::optional<qint64> tenantId() const;
    QString tenantSubdomain() const;
    QString tenantHost() const;
    QString tenantName() const;
    std::optional<QString> deviceToken() const;
    bool hasTenant() const;
    qint64 locationId() const;
    QString activeLocationName() const;
    QString terminalId() const;
    QString activeTerminalName() const;
    std::optional<QString> staffToken() const;
    std::optional<qint64> staffId() const;
    std::optional<QString> staffName() const;
    std::optional<QString> staffRole() const;
    bool isAuthenticatedStaff() const;
    // The staff token when usable, else the device token.
    std::optional<QString> effectiveBearerToken() const;

    // Each writer stores its values one after another; a refused write fails the
    // operation and leaves the writes before it in place.
    QCoro::Task<> saveTenantSession(TenantSessionValues values);
    QCoro::Task<> saveStaffSession(StaffSessionValues values);
    QCoro::Task<> clearStaffSession();
    QCoro::Task<> clearTenantSession();
    QCoro::Task<> setLocationId(qint64 locationId);
    QCoro::Task<> setLocationAndTerminal(qint64 locationId, QString locationName, QString terminalId,
                                         QString terminalName);

signals:
    void changed(TerminalConfigService::Changes what);

private:
    TerminalConfigService(PreferencesStore& preferences, CredentialStore& credentials);

    QCoro::Task<> _announcing(Changes what, QCoro::Task<> writes);
    QCoro::Task<> _writeTenantSession(TenantSessionValues values);
    QCoro::Task<> _writeStaffSession(StaffSessionValues values);
    QCoro::Task<> _removeStaffSession();
    QCoro::Task<> _removeTenantSession();
    QCoro::Task<> _writeLocationAndTerminal(qint64 locationId, QString locationName, QString terminalId,
                                            QString terminalName);

    QCoro::Task<> _loadTokens();
    QCoro::Task<> _moveTokensOutOfPreferences();
    QCoro::Task<> _dropOfflineStaffToken();
    QCoro::Task<> _forgetOtherEnvironment();
    void _dropForeignServerOverride();

    std::optional<QString>& _token(const QString& key);
    QCoro::Task<> _writeToken(QString key, QString value);
    QCoro::Task<> _removeToken(QString key);
    QCoro::Task<> _forgetTokenAtStartup(QString key);
    void _removePreferenceAtStartup(const QString& key);

    PreferencesStore& _preferences;
    CredentialStore& _credentials;
    // False when the platform has no credential store: the tokens then live only here.
    bool _hasCredentialStore = true;
    std::optional<QString> _deviceToken;
    std::optional<QString> _staffToken;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TerminalConfigService::Changes)
