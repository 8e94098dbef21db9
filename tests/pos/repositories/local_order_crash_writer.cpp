// Stores orders with their outbox rows for as long as it lives, the way a sale
// does (draw the day's number, then write the order and its row together), so
// a test can kill it at any instant. Usage: local_order_crash_writer <XDG data home>
// It prints "ready" once the first order is committed.

#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "core/utils/uuid_generator.h"
#include "pos/repositories/local_order_repository.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

LocalOrderModel nextOrder(const QString& clientUuid, qint64 dailySeq, const QString& now)
{
    LocalOrderModel order;
    order.clientUuid = clientUuid;
    order.dailySeq = dailySeq;
    order.displayOrderId = QStringLiteral("#OFFLINE-1-%1").arg(dailySeq);
    order.orderStatus = QStringLiteral("completed");
    order.paymentStatus = QStringLiteral("paid");
    order.subtotal = 200;
    order.totalAmount = 200;
    order.itemsJson = QStringLiteral(R"([{"menu_id":7,"id":7,"name":"Tea","price":100,"quantity":2}])");
    order.createdAt = now;
    order.updatedAt = now;
    return order;
}

QCoro::Task<> writeForever(LocalOrderRepository& repository, const Clock& clock)
{
    for (bool isFirst = true;; isFirst = false) {
        const qint64 dailySeq = co_await repository.getNextDailySeq();
        const QString clientUuid = UuidGenerator::v4();
        Json payload;
        payload["client_uuid"] = clientUuid;
        payload["cart"] = Json::parse(R"([{"menu_id":7,"price":100,"quantity":2}])");
        payload["customer"] = Json{{"manager_pin", "123456"}};
        co_await repository.saveOrder(nextOrder(clientUuid, dailySeq, clock.now().toString(Qt::ISODateWithMs)),
                                      payload);
        if (isFirst) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

QCoro::Task<> writeOrExit(LocalOrderRepository& repository, const Clock& clock)
{
    try {
        co_await writeForever(repository, clock);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "local_order_crash_writer: %s\n", error.what());
        std::exit(EXIT_FAILURE);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: local_order_crash_writer <XDG data home>\n", stderr);
        return EXIT_FAILURE;
    }
    qputenv("XDG_DATA_HOME", argv[1]);
    QCoreApplication application(argc, argv);
    // The same application folder as the test program's.
    QCoreApplication::setOrganizationName(QStringLiteral("KestroTests"));
    QCoreApplication::setApplicationName(QStringLiteral("kestro_pos_tests"));

    LocalDatabaseService database;
    const std::unique_ptr<PinSealer> sealer = PinSealer::fromKeyFile();
    const SystemClock clock;
    LocalOrderRepository repository(database, *sealer, clock);
    runDetached(writeOrExit(repository, clock), QStringLiteral("local_order_crash_writer"));
    return QCoreApplication::exec();
}
