#pragma once

class CredentialStore;
class PinSealer;
class PreferencesStore;
class ProviderContainer;
class TerminalConfigService;

// What start-up makes before the provider container can: objects whose making
// waits on the platform. The container hands them out without owning them, so
// each must outlive it.
struct StartupObjects {
    PreferencesStore& preferences;
    CredentialStore& credentials;
    TerminalConfigService& terminalConfig;
    PinSealer& pinSealer;

    // Binds these, and the process-wide AppVersionService, to their providers.
    void bindInto(ProviderContainer& container) const;
};
