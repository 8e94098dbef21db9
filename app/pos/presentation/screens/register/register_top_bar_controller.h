#pragma once

#include "core/state/notifier.h"
#include "pos/presentation/screens/register/register_top_bar_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AuthNotifier;
class ConnectivityStatusNotifier;
class OutboxSyncService;
class ShiftNotifier;
class StationCoordinator;
class TerminalConfigService;
class UnpaidOrdersCountNotifier;

// A notice the screen shows once an action ended.
struct RegisterNotice {
    QString text;
    bool isFailure = false;
};

// The register's top bar without a window: follows the sign-in, the
// terminal's identity, the till, the unpaid orders, the outbox and the link,
// and runs the settings sync.
class RegisterTopBarController : public Notifier<RegisterTopBarState> {
    Q_OBJECT

public:
    struct Sources {
        AuthNotifier& auth;
        TerminalConfigService& terminal;
        ShiftNotifier& shift;
        UnpaidOrdersCountNotifier& unpaidOrders;
        OutboxSyncService& outbox;
        ConnectivityStatusNotifier& connectivity;
        StationCoordinator& station;
    };

    // Every source must outlive the controller.
    explicit RegisterTopBarController(Sources sources, QObject* parent = nullptr);

    // Reloads staff, settings, tax, catalogue, shift and customers of this
    // station. The flag is set while it runs and cleared however it ends;
    // a second call while one runs does nothing and gives no notice.
    QCoro::Task<std::optional<RegisterNotice>> syncSettings();

private:
    void _refresh();
    void _setSyncing(bool isSyncing);

    Sources _sources;
    bool _isSyncingSettings = false;
};
