#pragma once

#include "core/state/provider.h"

class OutboxSyncService;

// The one OutboxSyncService of the register, rebuilt (the old one disposed)
// when one of the repositories or the ApiClient it drains through is rebuilt.
extern const Provider<OutboxSyncService> outboxSyncServiceProvider;
