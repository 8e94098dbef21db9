#pragma once

#include "pos/providers/session_fixture.h"
#include "support/await.h"
#include "support/capture_printer.h"

#include <QList>
#include <QString>
#include <QTimer>

class AuthNotifier;
class OrdersNotifier;
class ShiftNotifier;

namespace test {

// The till over real parts: the session fixture's register with the seed's
// staff cached, Bilal Ahmed (cashier 7) signed in on the back end, and a
// capture printer on loopback as the terminal's cashier printer.
class TillFixture : public SessionFixture {
protected:
    TillFixture();
    // Work the orders hub started (its loads after shift changes) ends before
    // the database it reads goes.
    ~TillFixture() override;

    ShiftNotifier& shifts();
    // The orders hub once it has nothing loading.
    OrdersNotifier& settledOrders();
    AuthNotifier& auth();
    // Signs the listed staff member in with the PIN, through the back end.
    void signIn(qint64 staffId, const QString& pin);
    // A shift of 5,000 opened through the back end.
    void openShift();
    // Both sides of being offline: the back end unreachable, no link reported.
    void dropLink();
    // Awaits `task` while the manual clock moves on by the print queue's wait
    // every few real milliseconds, so that prints sent meanwhile go out.
    template <typename T> T awaitPrinting(QCoro::Task<T> task)
    {
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [this] { _clock.advanceMs(250); });
        ticker.start();
        return await(std::move(task));
    }
    // The bodies sent to the route since the last clear, in order.
    QList<Json> bodiesTo(const char* method, const char* path) const;
    // The outbox rows, oldest first, as "action" values.
    QStringList queuedActions();

    CapturePrinter _cashierPrinter;
};

} // namespace test
