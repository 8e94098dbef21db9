#pragma once

#include "pos/repositories/order_repository.h"
#include "pos/services/outbox_fixture.h"

#include <QString>

namespace test {

// The till worked with the back end away, through the real repositories, as
// the register works it: sales and tabs, a shift ended and the next opened.
// Every step happens a minute after the one before, so each gets its own key.
class OfflineTillFixture : public OutboxFixture {
protected:
    OfflineTillFixture();

    // The register loses the back end; a service made now runs no pass until
    // the test asks for one. The back end's requests are counted from here.
    void goOffline();
    QString nextKey(const QString& prefix);

    // A cash sale, or with "paylater" a tab's first round. Yields the order's
    // client key.
    QString sell(const QString& tender);
    // The active shift ended as the till centre ends it: a Z close after the
    // count, a waste close, or a handover to Hina (which opens her shift here
    // and queues no opening).
    void endShiftOffline(const QString& closing);
    // The next shift opened; yields its key.
    QString openNextShiftOffline();

    // The back end's shift id of an order made here, null for none.
    Json backEndShiftOf(const QString& clientUuid);

    OrderRepository _orders;
};

} // namespace test
