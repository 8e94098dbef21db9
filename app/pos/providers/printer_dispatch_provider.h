#pragma once

#include "core/state/provider.h"
#include "pos/providers/startup_bound_provider.h"

class PrintEnvironment;
class PrinterFailurePresenter;
class PrinterOrderDispatcher;
class ThermalLogoService;

// The failure dialog of printing, bound by the screens at start-up (tests bind their own).
extern const StartupBoundProvider<PrinterFailurePresenter> printerFailurePresenterProvider;
// The branch logo, rasterised once per roll width for the life of the process.
extern const Provider<ThermalLogoService> thermalLogoServiceProvider;
// What prints read at the moment they run, looked up in the container each time,
// so the dispatcher and its queues survive a re-pairing or a station switch.
extern const Provider<PrintEnvironment> printEnvironmentProvider;
// The one dispatcher and its queue table.
extern const Provider<PrinterOrderDispatcher> printerOrderDispatcherProvider;
