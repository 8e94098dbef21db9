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

    // Two units of 100 paid at once in the open shift, as the register rings
    // it up, with the back end answering or not: 232 in cash or on house
    // credit (16 % tax), 210 by card (5 %). Yields the order's client key.
    QString sellInOpenShift(const QString& tender);
    // One unit of the order's first line given back, a minute later.
    void refundOneUnit(const QString& clientUuid);
    // The order voided for a walkout, a minute later.
    void voidOrder(const QString& clientUuid);
    qint64 serverIdOf(const QString& clientUuid);
    // The order as the back end holds it.
    Json backEndOrder(const QString& clientUuid);
    // A shift opened while the back end answers; yields its back-end id.
    qint64 openShiftOnline(const QString& shiftUuid);
    // The open shift closed with the back end answering: its count is the drawer.
    void closeShiftOnline(qint64 shiftId);
    ShiftSummary activeShift();
    double drawer();
    // The shift's X-report as the back end gives it to the manager.
    Json backEndXReport(qint64 shiftId);

    OrderRepository _orders;
};

} // namespace test
