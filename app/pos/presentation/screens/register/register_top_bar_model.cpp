/*
 * Turns the states behind the register's top bar into the finished texts, flags and badge it
 * shows. stateFor does the assembly: it calls the staff, terminal and badge helpers and adds the
 * till and unpaid-order values itself. Nothing is kept between calls, so the same input gives the
 * same state, which can be compared with == to spot a change.
 */
#include "pos/presentation/screens/register/register_top_bar_model.h"

#include "pos/providers/auth_notifier.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/shift_notifier.h"

// The lower bound belongs to the wide layout: 900 is wide, 899 is not. The braces fill isWide by
// position, so a field declared before it would take this value instead.
RegisterLayout RegisterLayout::forWidth(int width)
{
    return RegisterLayout{width >= wideFromWidth};
}

namespace RegisterTopBarModel {

QString staffNameFor(const AuthState& auth)
{
    if (auth.session) {
        return auth.session->staff.name;
    }
    if (auth.selectedStaff) {
        return auth.selectedStaff->name;
    }
    return QStringLiteral("Cashier");
}

// A stored name is used as it is, without the prefix. With no name, the id "T7" gives "Terminal
// #T7", and with neither the label is "Terminal #TERM-01".
QString terminalLabel(const QString& terminalName, const QString& terminalId)
{
    if (!terminalName.isEmpty()) {
        return terminalName;
    }
    return QStringLiteral("Terminal #") + (terminalId.isEmpty() ? QStringLiteral("TERM-01") : terminalId);
}

SyncBadge syncBadgeFor(const OutboxSyncState& outbox, const ConnectivityStatus& connectivity)
{
    const QString count = QString::number(outbox.pendingCount);
    // A running sync wins over the link's state, so the badge reads "SYNCING (3)" even while
    // offline.
    if (outbox.isSyncing) {
        return {QStringLiteral("SYNCING (%1)").arg(count), QStringLiteral("sync"), KestroBadgeVariant::primary};
    }
    // Offline needs both a known phase and a link that is down. With 3 entries pending that gives
    // "OFFLINE (3)"; in another phase it is "PENDING (3)".
    const bool isOnline = connectivity.phase != ConnectivityStatus::Phase::known || connectivity.isOnline;
    if (outbox.pendingCount < 1) {
        return isOnline
            ? SyncBadge{QStringLiteral("ONLINE"), QStringLiteral("cloud_done"), KestroBadgeVariant::success}
            : SyncBadge{QStringLiteral("OFFLINE"), QStringLiteral("cloud_off"), KestroBadgeVariant::warning};
    }
    return isOnline ? SyncBadge{QStringLiteral("PENDING (%1)").arg(count), QStringLiteral("cloud_upload"),
                                KestroBadgeVariant::warning}
                    : SyncBadge{QStringLiteral("OFFLINE (%1)").arg(count), QStringLiteral("cloud_off"),
                                KestroBadgeVariant::warning};
}

RegisterTopBarState stateFor(const RegisterTopBarSources& sources, bool isSyncingSettings)
{
    RegisterTopBarState state;
    state.staffName = staffNameFor(sources.auth);
    state.subtitle =
        terminalLabel(sources.terminalName, sources.terminalId) + QStringLiteral(" • ") + sources.tenantHost;
    state.isTillOpen = sources.shift.activeShift.has_value();
    // The shift's id is read only behind isTillOpen, which was set just above from has_value();
    // without that test an empty optional would be dereferenced.
    state.tillText = state.isTillOpen ? QStringLiteral("Till #%1").arg(sources.shift.activeShift->id)
                                      : QStringLiteral("Till Closed");
    state.unpaidOrdersCount = sources.unpaidOrdersCount;
    state.hasUnpaidOrders = sources.unpaidOrdersCount >= 1;
    state.syncBadge = syncBadgeFor(sources.outbox, sources.connectivity);
    state.isSyncingSettings = isSyncingSettings;
    return state;
}

} // namespace RegisterTopBarModel
