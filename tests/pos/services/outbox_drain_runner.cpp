// Drains the outbox of an application folder to a back end, pass after pass,
// the way a register does after start-up, so a test can kill it mid-drain.
// Usage: outbox_drain_runner <XDG data home> <API base URL> [<reply time-out ms>]
// Exits 0 once nothing waits; PINs are sealed with the folder's key file.

#include "core/api/network_api_client.h"
#include "core/config/terminal_config_service.h"
#include "core/platform/connectivity_client.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "engine/messenger.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_sync_service.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

constexpr int mostPasses = 20;

QCoro::Task<> drain(QString apiBaseUrl, ApiClientTimeouts timeouts)
{
    LocalDatabaseService database(databaseOpenSteps());
    const std::unique_ptr<PinSealer> sealer = PinSealer::fromKeyFile();
    const SystemClock clock;
    InMemoryPreferencesBackend preferencesBackend{Json{{"pos_location_id", 1}}};
    InMemoryCredentialStore credentials;
    const auto preferences = co_await PreferencesStore::open(preferencesBackend);
    const auto config = co_await TerminalConfigService::create(*preferences, credentials);
    co_await preferences->setString(QStringLiteral("pos_server_url"), apiBaseUrl);
    OutboxRepository outbox(database);
    LocalOrderRepository localOrders(database, *sealer, clock, *config);
    LocalShiftRepository localShifts(database, *sealer, clock);
    LocalCustomerRepository localCustomers(database, clock);
    NetworkApiClient api(*config, timeouts);
    // No monitor answers here: only the passes started below run.
    Messenger messenger;
    ConnectivityClient monitor(messenger);
    ConnectivityStatusNotifier connectivity(monitor);
    OutboxSyncService service(outbox, api, localOrders, localShifts, localCustomers, *sealer, connectivity, clock);
    for (int pass = 0; pass < mostPasses; ++pass) {
        co_await service.syncPendingOutbox();
        if (service.state().pendingCount == 0) {
            co_return;
        }
    }
    throw std::runtime_error("work still waits after every pass");
}

QCoro::Task<> drainThenQuit(QString apiBaseUrl, ApiClientTimeouts timeouts)
{
    try {
        co_await drain(std::move(apiBaseUrl), timeouts);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "outbox_drain_runner: %s\n", error.what());
        std::exit(EXIT_FAILURE);
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fputs("usage: outbox_drain_runner <XDG data home> <API base URL> [<reply time-out ms>]\n", stderr);
        return EXIT_FAILURE;
    }
    ApiClientTimeouts timeouts;
    if (argc == 4) {
        timeouts.receive = std::chrono::milliseconds(std::atoi(argv[3]));
    }
    qputenv("XDG_DATA_HOME", argv[1]);
    QCoreApplication application(argc, argv);
    // The same application folder as the test program's.
    QCoreApplication::setOrganizationName(QStringLiteral("KestroTests"));
    QCoreApplication::setApplicationName(QStringLiteral("kestro_pos_tests"));
    runDetached(drainThenQuit(QString::fromLocal8Bit(argv[2]), timeouts), QStringLiteral("outbox_drain_runner"));
    return QCoreApplication::exec();
}
