#pragma once

class ProviderContainer;
class QWidget;

// The register page with everything it shows, wired to the container's
// state holders and to the screens it opens through their entries.
QWidget* makeRegisterScreen(ProviderContainer& container);
