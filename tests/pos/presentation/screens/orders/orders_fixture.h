#pragma once

#include "core/models/checkout_result.h"
#include "core/models/order_detail.h"
#include "pos/presentation/screens/scripted_authoriser.h"
#include "pos/providers/session_fixture.h"
#include "support/capture_printer.h"

#include <QTimer>

#include <QString>

#include <functional>
#include <memory>

class OrdersNotifier;

namespace test {

// The orders hub over real parts (session fixture): sales of Chicken Karahi at
// 1200 a plate sold through the order repository, the open shift 41 with a
// float of 5000, a capture printer as this terminal's cashier printer, and a manager
// who answers from a script (the seed manager's PIN unless told otherwise).
class OrdersFixture : public SessionFixture {
protected:
    OrdersFixture();

    // A cash sale of `plates` plates, paid in full; with "paylater", an open
    // tab sent to the kitchen and not paid.
    CheckoutResult sell(const QString& clientUuid, qint64 plates = 2, const QString& tender = QStringLiteral("cash"),
                        std::optional<Json> coupon = std::nullopt);
    OrderDetail detailOf(const CheckoutResult& sold);
    // The hub once its first load has ended.
    OrdersNotifier& loadedHub();
    double drawer();
    qsizetype outboxRows(const QString& actionType);
    std::function<std::unique_ptr<ManagerAuthoriser>()> authoriser();
    // Lets every database job started so far, and those they start in turn,
    // end: a detail load that a later selection overtook still runs.
    void drainDatabase();
    // Lets the manual clock run on with real time (a print queue waits on it
    // between jobs); the test's own times matter no more from then on.
    void keepClockRunning();

    std::unique_ptr<CapturePrinter> _cashierPrinter = std::make_unique<CapturePrinter>();
    ScriptedAuthoriser _manager; // answers the seed manager's PIN unless told otherwise
    QTimer _clockRunner;
};

} // namespace test
