#pragma once

class Navigator;
class PageRoute;
class ProviderContainer;
class QWidget;

// The sign-in screens built from the provider container, and the two ways
// back to the start that every screen uses: each leaves its screen as the
// navigator's only route, answering every dialog and sheet open above with none.
// Each screen is made inside `parent`; the routes below build them inside
// their route.
QWidget* makeTenantSignInScreen(ProviderContainer& container, QWidget* parent);
QWidget* makePinPadScreen(ProviderContainer& container, QWidget* parent);
PageRoute* tenantSignInRoute(ProviderContainer& container);
PageRoute* pinPadRoute(ProviderContainer& container);

void showPinPadOnly(ProviderContainer& container, Navigator& navigator);
void showPairingOnly(ProviderContainer& container, Navigator& navigator);
