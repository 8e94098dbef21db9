/*
 * Builds the one object that owns settled sales' prints from the shared order dispatcher and the
 * till settings, which are themselves built first if nothing has read them.
 */
#include "pos/providers/settled_sale_prints_provider.h"

#include "core/state/provider_container.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/services/settled_sale_prints.h"

const Provider<SettledSalePrints> settledSalePrintsProvider{
    "settledSalePrintsProvider", [](ProviderContainer& container) {
        return std::make_unique<SettledSalePrints>(container.read(printerOrderDispatcherProvider),
                                                   container.read(posSettingsProvider));
    }};
