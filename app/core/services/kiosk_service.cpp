/*
 * Turns the shift state into wake-lock requests and absorbs the errors they raise. enable and
 * disable each pair a client method with its log texts in a Request, and _send carries out both
 * kinds, so null handling and error handling exist once. The client is a borrowed pointer that
 * attach sets and detach clears.
 */
#include "core/services/kiosk_service.h"

#include "core/platform/wake_lock_client.h"

#include "engine/channel_error.h"

#include <QDebug>

#include <exception>

// The texts of one direction of the wake-lock.
struct KioskService::Request {
    // A pointer to the client method, so _send can make either call without branching on the
    // direction.
    QCoro::Task<> (WakeLockClient::*call)();
    const char* success;
    const char* action; // as in "Platform error <action> wake-lock"
};

namespace {

const char* const notAvailable = "ℹ️ [KioskService]: Wake-lock is not available on this platform or test harness.";

} // namespace

KioskService::KioskService(WakeLockClient* wakeLock)
    : _wakeLock(wakeLock)
{
}

KioskService& KioskService::instance()
{
    static KioskService service;
    return service;
}

void KioskService::attach(WakeLockClient& wakeLock)
{
    _wakeLock = &wakeLock;
}

void KioskService::detach()
{
    _wakeLock = nullptr;
}

// Remembers no earlier state, so calling it again with the same value sends the request again.
QCoro::Task<> KioskService::syncShiftState(bool shiftActive)
{
    if (shiftActive) {
        co_await enable();
    } else {
        co_await disable();
    }
}

QCoro::Task<> KioskService::enable()
{
    // Static because _send holds the request by reference across its wait; static storage keeps it
    // valid however long the platform takes.
    static const Request request{&WakeLockClient::enable,
                                 "🔆 [KioskService]: Screen wake-lock enabled for active shift.", "enabling"};
    co_await _send(request);
}

QCoro::Task<> KioskService::disable()
{
    static const Request request{&WakeLockClient::disable,
                                 "🌙 [KioskService]: Screen wake-lock released (terminal eligible for sleep).",
                                 "disabling"};
    co_await _send(request);
}

QCoro::Task<> KioskService::_send(const Request& request)
{
    if (_wakeLock == nullptr) {
        qDebug().noquote() << QString::fromUtf8(notAvailable);
        co_return;
    }
    const QString action = QString::fromLatin1(request.action);
    try {
        // The client pointer is not read again after this wait, so the outcome is logged even if
        // detach has run meanwhile.
        co_await (_wakeLock->*request.call)();
        qDebug().noquote() << QString::fromUtf8(request.success);
    } catch (const MissingPluginError&) {
        // A platform without the plugin gets the same line as a missing client, since neither can
        // hold a lock.
        qDebug().noquote() << QString::fromUtf8(notAvailable);
    } catch (const ChannelError& error) {
        qDebug().noquote()
            << QStringLiteral("⚠️ [KioskService]: Platform error %1 wake-lock: %2").arg(action, error.message());
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("⚠️ [KioskService]: Unexpected error %1 wake-lock: %2")
                                  .arg(action, QString::fromUtf8(error.what()));
    }
}
