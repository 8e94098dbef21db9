/*
 * Mirrors the database service's integrity verdict and healing failure into observable state. The
 * constructor seeds that state from the service's present values, then follows its two signals.
 */
#include "pos/providers/database_health_notifier.h"

#include "core/state/provider_container.h"
#include "core/storage/local_database_service.h"
#include "pos/providers/storage_provider.h"

DatabaseHealthNotifier::DatabaseHealthNotifier(LocalDatabaseService& database, QObject* parent)
    : Notifier<DatabaseHealthState>({database.integrity(), database.healingFailure()}, parent)
    , _database(database)
{
    // Either signal leads to the same slot, which reads both values again, so a change in one
    // never leaves the other out of date.
    connect(&database, &LocalDatabaseService::integrityChecked, this, &DatabaseHealthNotifier::_publish);
    connect(&database, &LocalDatabaseService::healingFailed, this, &DatabaseHealthNotifier::_publish);
}

void DatabaseHealthNotifier::_publish()
{
    setState({_database.integrity(), _database.healingFailure()});
}

const Provider<DatabaseHealthNotifier> databaseHealthProvider{
    "databaseHealthProvider", [](ProviderContainer& container) {
        return std::make_unique<DatabaseHealthNotifier>(container.read(localDatabaseServiceProvider));
    }};
