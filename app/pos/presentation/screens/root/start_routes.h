#pragma once

class Navigator;
class ProviderContainer;
class QWidget;

// The sign-in screens built from the provider container, and the two ways
// back to the start that every screen uses: each leaves its screen as the
// navigator's only route, answering every dialog and sheet open above with none.
QWidget* makeTenantSignInScreen(ProviderContainer& container);
QWidget* makePinPadScreen(ProviderContainer& container);

void showPinPadOnly(ProviderContainer& container, Navigator& navigator);
void showPairingOnly(ProviderContainer& container, Navigator& navigator);
