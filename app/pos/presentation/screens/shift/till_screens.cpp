/*
 * Builds the till's screens by reading providers from the container and passing them on as
 * collaborators and callbacks. The control center and the exit to the PIN pad start from the same
 * bundle, while the shift gate gets two notifiers and a pair of navigation actions. The callbacks
 * hold a reference to the container, which must therefore outlive whatever keeps them.
 */
#include "pos/presentation/screens/shift/till_screens.h"

#include "core/state/provider_container.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/presentation/screens/root/start_routes.h"
#include "pos/presentation/screens/shift/register_lock.h"
#include "pos/presentation/screens/shift/shift_control_center_sheet.h"
#include "pos/presentation/screens/shift/shift_gate_screen.h"
#include "pos/presentation/screens/shift/till_closed.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/shift_notifier.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

// The services are read now, while the lambdas read their entries each time they are called. The
// designated initialisers must keep the order in which TillCollaborators declares its fields, or
// this does not compile.
TillCollaborators makeTillCollaborators(ProviderContainer& container)
{
    return TillCollaborators{
        .shift = container.read(shiftProvider),
        .auth = container.read(authProvider),
        .orders = container.read(ordersProvider),
        .config = container.read(terminalConfigServiceProvider),
        .printer = container.read(printerOrderDispatcherProvider),
        .clock = container.read(clockProvider),
        .managerAuthoriser =
            [&container](QWidget* context) { return container.read(managerAuthoriserEntry).make(context); },
        .makeOrdersScreen = [&container] { return container.read(ordersScreenEntry).make(container); },
        .showPinPadOnly = [&container](Navigator& navigator) { showPinPadOnly(container, navigator); },
    };
}

// Both actions replace the gate's route instead of pushing over it, so the gate does not stay
// underneath.
QWidget* makeShiftGateScreen(ProviderContainer& container)
{
    ShiftGateScreen::Actions actions{
        .enterRegister =
            [&container](QWidget* screen) {
                Navigator::of(screen)->replace(new PageRoute(container.read(registerScreenEntry).make(container)));
            },
        .backToPinPad = [&container](QWidget* screen) { Navigator::of(screen)->replace(pinPadRoute(container)); },
    };
    return new ShiftGateScreen(container.read(shiftProvider), container.read(authProvider), std::move(actions));
}

QCoro::Task<> showShiftControlCenter(ProviderContainer& container, QWidget* context)
{
    co_await ShiftControlCenterSheet::show(context, makeTillCollaborators(container));
}

// The root navigator is looked up here, so the detached work is handed the navigator and not
// `context`.
void leaveClosedTillForPinPad(ProviderContainer& container, QWidget* context)
{
    runDetached(lockRegisterToPinPad(makeTillCollaborators(container), Navigator::rootOf(context), TillClosed::notice,
                                     SnackBarKind::danger),
                QStringLiteral("TillClosed"));
}
