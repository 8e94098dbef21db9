#pragma once

#include "core/theme/kestro_badge_variant.h"
#include "pos/services/outbox_sync_state.h"

#include <QString>

#include <optional>

struct AuthState;
struct ConnectivityStatus;
struct ShiftState;

// Where the register puts its catalogue and ticket for a given width.
struct RegisterLayout {
    static constexpr int wideFromWidth = 900;
    static constexpr int panelWidth = 380;
    static constexpr int topBarHeight = 64;
    static constexpr double drawerHeightFactor = 0.88;

    bool isWide = false; // the ticket beside the catalogue, the top bar with its texts

    static RegisterLayout forWidth(int width);
    bool operator==(const RegisterLayout&) const = default;
};

struct SyncBadge {
    QString text;
    QString icon; // icon font name
    KestroBadgeVariant variant = KestroBadgeVariant::neutral;

    bool operator==(const SyncBadge&) const = default;
};

// Everything the register's top bar shows, derived from the state it watches.
struct RegisterTopBarState {
    QString staffName;
    QString subtitle; // terminal label " • " tenant host
    bool isTillOpen = false;
    QString tillText; // shown on wide screens
    int unpaidOrdersCount = 0;
    bool hasUnpaidOrders = false; // warning colour and the count bubble
    SyncBadge syncBadge;
    bool isSyncingSettings = false;

    bool operator==(const RegisterTopBarState&) const = default;
};

// The values the top bar is made of, read from its sources.
struct RegisterTopBarSources {
    const AuthState& auth;
    QString terminalName; // empty when not stored
    QString terminalId;
    QString tenantHost;
    const ShiftState& shift;
    int unpaidOrdersCount = 0;
    OutboxSyncState outbox;
    const ConnectivityStatus& connectivity;
};

namespace RegisterTopBarModel {

inline const QString title = QStringLiteral("KESTRO POS");
inline const QString syncSettingsDone = QStringLiteral("Settings, menu catalog, and tax rates updated from server.");
inline const QString syncSettingsFailedPrefix = QStringLiteral("Failed to sync settings: ");

RegisterTopBarState stateFor(const RegisterTopBarSources& sources, bool isSyncingSettings);

// The session's staff member, else the selected one, else "Cashier".
QString staffNameFor(const AuthState& auth);
QString terminalLabel(const QString& terminalName, const QString& terminalId);
// Connectivity not yet known, or not readable, counts as online.
SyncBadge syncBadgeFor(const OutboxSyncState& outbox, const ConnectivityStatus& connectivity);

} // namespace RegisterTopBarModel
