#pragma once

#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "pos/providers/startup_bound_provider.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class ConnectivityClient;

// Whether the terminal has a network link, as far as the platform can tell.
// Deliberately without operator==: every result the monitor reports is
// published again, so watchers see "online" a second time when wired turns
// into wireless.
struct ConnectivityStatus {
    enum class Phase { loading, known, failed };

    Phase phase = Phase::loading;
    bool isOnline = false; // meaningful once known
    QString error;         // why the monitor failed

    // Online exactly when no link is of type "none"; no links at all count as online.
    static ConnectivityStatus fromLinkTypes(const QStringList& linkTypes);
    static ConnectivityStatus failure(QString error);

    // Known and online; a status still loading, or failed, is not.
    bool isKnownOnline() const;
};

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
