#pragma once

#include "core/models/connectivity_status.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "pos/providers/startup_bound_provider.h"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

class ConnectivityClient;

// Follows the platform's reachability monitor: one check for the current
// links, then every change it reports. A failed check ends the stream with a
// failed status; nothing is caught for the readers, who decide what a status
// that is not known means.
class ConnectivityStatusNotifier : public Notifier<ConnectivityStatus> {
public:
    // `monitor` must outlive the notifier.
    explicit ConnectivityStatusNotifier(ConnectivityClient& monitor, QObject* parent = nullptr);

private:
    QCoro::Task<> _start();
    void _onChange(const QStringList& linkTypes);

    ConnectivityClient& _monitor;
    bool _hasFirstResult = false;
    bool _hasFailed = false;
    // Changes reported while the first check runs, published after its answer.
    QList<QStringList> _earlyChanges;
};

// The platform's reachability monitor over App's messenger, bound at start-up.
extern const StartupBoundProvider<ConnectivityClient> connectivityClientProvider;
// The terminal's link state for the outbox drain and the screens.
extern const Provider<ConnectivityStatusNotifier> connectivityStatusProvider;
