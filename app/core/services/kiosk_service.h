#pragma once

#include <qcoro/qcorotask.h>

class WakeLockClient;

// Keeps the display awake while a till shift is open. Every request is passed on
// to the platform, repeats included (the platform holds at most one lock); no
// failure reaches the caller, it is only logged.
class KioskService {
public:
    // Without a wake-lock client the service behaves as on a platform without one.
    explicit KioskService(WakeLockClient* wakeLock = nullptr);

    // The process-wide service, created at first use; start-up attaches the platform.
    static KioskService& instance();
    void attach(WakeLockClient& wakeLock);
    // Back to no wake-lock client, as before start-up attached one.
    void detach();

    QCoro::Task<> syncShiftState(bool shiftActive);
    QCoro::Task<> enable();
    QCoro::Task<> disable();

private:
    struct Request;

    QCoro::Task<> _send(const Request& request);

    WakeLockClient* _wakeLock;
};
