#pragma once

#include <qcoro/qcorotask.h>

class Messenger;

// The platform's display wake-lock. The platform holds at most one lock:
// enabling twice keeps one, disabling with none held succeeds. Failures are the
// channel's: MissingPluginError where no wake-lock exists, ChannelError for a
// platform error.
class WakeLockClient {
public:
    explicit WakeLockClient(Messenger& messenger);

    QCoro::Task<> enable();
    QCoro::Task<> disable();
    QCoro::Task<bool> isEnabled();

private:
    Messenger& _messenger;
};
