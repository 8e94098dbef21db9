#pragma once

class OutboxSyncService;
class ProviderContainer;

// Whenever a pass of `service` asks for it, the orders hub reloads, debounced.
// The hub is looked up in `container` at that moment, so it is the live one
// even after the hub was rebuilt, and a dropped hub is never touched; with no
// hub alive there is nothing to reload.
void followDrainWithOrdersHub(OutboxSyncService& service, ProviderContainer& container);
