#pragma once

class Navigator;
class PageRoute;
class ProviderContainer;

// The routes of the sign-in screens, built from the provider container (each
// builds its screen once it is in its navigator), and the two ways back to the
// start that every screen uses: each leaves its screen as the navigator's only
// route, answering every dialog and sheet open above with none.
PageRoute* tenantSignInRoute(ProviderContainer& container);
PageRoute* pinPadRoute(ProviderContainer& container);

void showPinPadOnly(ProviderContainer& container, Navigator& navigator);
void showPairingOnly(ProviderContainer& container, Navigator& navigator);
