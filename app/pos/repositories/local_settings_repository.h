#pragma once

#include "core/models/staff_user.h"
#include "core/utils/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Db;
class LocalDatabaseService;

// The reads of `cached_settings` that other repositories' jobs run inside
// their own job, on the database worker.
class SettingsRows {
public:
    // The cached tax percentage of a tender, as
    // LocalSettingsRepository::getCachedTaxRate gives it; never fails.
    static double taxRate(Db& database, const QString& paymentMethod);
};

// The last bootstrap the back end sent, kept in `cached_settings` so the
// register can start, sign staff in and price orders offline; and the offline
// PIN checks over the cached staff list. Rows are only inserted or replaced:
// a bootstrap without `staff` or `tax` leaves the earlier ones in force.
//
// A PIN is hashed with the tenant and staff ids exactly as the back end hashes
// it, compared in constant time, and never logged.
class LocalSettingsRepository : public QObject {
public:
    explicit LocalSettingsRepository(LocalDatabaseService& database);

    // One transaction: the whole bootstrap, its staff list and tax map when
    // present, and the tenant id (`tenantId`, else the bootstrap's own).
    QCoro::Task<> cacheBootstrap(Json bootstrap, std::optional<qint64> tenantId = std::nullopt);
    QCoro::Task<std::optional<Json>> getCachedBootstrap();
    QCoro::Task<QList<StaffUser>> getCachedStaff();

    // `pin` is used as entered. Without `tenantId` the cached tenant id is used;
    // with none at all both checks fail.
    QCoro::Task<bool> verifyStaffPin(qint64 staffId, QString pin, std::optional<qint64> tenantId = std::nullopt);
    // The first manager of the cached list whose hash the PIN matches.
    QCoro::Task<std::optional<StaffUser>> verifyManagerPin(QString pin, std::optional<qint64> tenantId = std::nullopt);

    // The cached tax percentage of a tender ("card" takes the card rate when
    // one is cached; every other tender the cash rate). Never fails: any
    // problem gives 0.
    QCoro::Task<double> getCachedTaxRate(QString paymentMethod);

    // The restaurant whose records the database holds: the cached tenant id,
    // else the cached bootstrap's. None when neither is cached or there is
    // no database.
    QCoro::Task<std::optional<qint64>> getCachedTenantId();

private:
    // `tenantId` when given, else the cached one.
    QCoro::Task<std::optional<qint64>> _tenantIdOr(std::optional<qint64> tenantId);
    QCoro::Task<std::optional<QString>> _readValue(QString key);

    LocalDatabaseService& _database;
};
