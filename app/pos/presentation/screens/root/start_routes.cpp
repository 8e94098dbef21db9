/*
 * Builds the tenant sign-in screen and the PIN pad as routes, and hands each screen the callbacks
 * that decide where it leads. Sign-in goes on to the PIN pad, the PIN pad to the register or the
 * shift gate, and a terminal that loses its pairing goes back to sign-in. A change of tenant first
 * drops the API client, so that screens built afterwards read fresh holders. The route builders
 * and the navigation callbacks capture the container by reference, so it must outlive them.
 */
#include "pos/presentation/screens/root/start_routes.h"

#include "core/config/terminal_config_service.h"
#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "pos/presentation/screens/auth/pin_pad_screen.h"
#include "pos/presentation/screens/auth/tenant_sign_in_screen.h"
#include "pos/presentation/screens/root/kestro_pos_app.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/outbox_repository.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/snack_bar.h"

namespace {

// Another tenant, or none: everything built on the API client starts afresh
// (the next request reaches the new tenant), and the root follows the rebuilt
// holders.
void startAfresh(ProviderContainer& container, QWidget* screen)
{
    // Invalidation comes first: the root can only follow rebuilt holders once the old client is
    // dropped. Without a root above the screen, this is all that happens.
    container.invalidate(apiClientProvider);
    if (KestroPosApp* root = KestroPosApp::of(screen)) {
        root->followRebuiltHolders();
    }
}

// Each screen is made inside `parent`, its route.
QWidget* makeTenantSignInScreen(ProviderContainer& container, QWidget* parent)
{
    const TerminalConfigService& config = container.read(terminalConfigServiceProvider);
    return new TenantSignInScreen(
        container.read(authProvider), container.read(appVersionServiceProvider),
        TenantSignInController::prefilledSubdomain(config),
        [&container](QWidget* screen) {
            // Before the replacement, so that the PIN pad reads its providers after the
            // invalidation and not those of the tenant before.
            startAfresh(container, screen);
            Navigator::of(screen)->replace(pinPadRoute(container));
        },
        parent);
}

QWidget* makePinPadScreen(ProviderContainer& container, QWidget* parent)
{
    // The notify callback keeps this reference, so the clock must live as long as the screen.
    const Clock& clock = container.read(clockProvider);
    PinPadScreen::Actions actions{
        .signedIn =
            [&container](QWidget* screen, bool hasActiveShift) {
                // Looked up at the moment of sign-in: true picks the register, false the shift
                // gate.
                const PageEntry& next = container.read(hasActiveShift ? registerScreenEntry : shiftGateScreenEntry);
                // make runs at once here, unlike the two routes below, whose builders run later.
                Navigator::of(screen)->replace(new PageRoute(next.make(container)));
            },
        .unpaired =
            [&container](QWidget* screen) {
                // The whole stack goes, not just this screen, since nothing opened for the old
                // tenant may stay.
                startAfresh(container, screen);
                showPairingOnly(container, *Navigator::of(screen));
            },
        .openStationSelector =
            [&container](QWidget* context) { return container.read(stationSelectorSheetEntry).show(context); },
        .openPrinterSettings =
            [&container](QWidget* context) { return container.read(printerSettingsSheetEntry).show(context); },
        .notify =
            [&clock](QWidget* context, const QString& message) {
                SnackBar::showMessage(context, clock, message, SnackBarKind::danger);
            },
    };
    // The pending count is passed as a function, so the screen can ask for the current number
    // instead of keeping one from its construction.
    return new PinPadScreen(
        container.read(authProvider), container.read(shiftProvider),
        [&container] { return container.read(outboxRepositoryProvider).getPendingCount(); },
        container.read(terminalConfigServiceProvider), container.read(connectivityStatusProvider),
        container.read(appVersionServiceProvider), std::move(actions), parent);
}

} // namespace

// Making the route reads no provider yet; that waits until the builder runs with the route as the
// screen's parent.
PageRoute* tenantSignInRoute(ProviderContainer& container)
{
    return new PageRoute([&container](QWidget* route) { return makeTenantSignInScreen(container, route); });
}

PageRoute* pinPadRoute(ProviderContainer& container)
{
    return new PageRoute([&container](QWidget* route) { return makePinPadScreen(container, route); });
}

void showPinPadOnly(ProviderContainer& container, Navigator& navigator)
{
    navigator.pushAndRemoveAll(pinPadRoute(container));
}

void showPairingOnly(ProviderContainer& container, Navigator& navigator)
{
    navigator.pushAndRemoveAll(tenantSignInRoute(container));
}
