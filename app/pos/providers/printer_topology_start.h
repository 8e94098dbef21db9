#pragma once

#include <QObject>

class PrinterTopologyNotifier;
class ProviderContainer;

// Builds the printer topology (which starts its first load) when the first
// staff session begins, so the first print finds its roles loaded or loading,
// and builds it afresh whenever the terminal is paired anew or switches
// station, so that terminal's printers are in force without a restart. A
// topology that holds none after its load (the back end away and nothing
// cached) is loaded again at each sign-in and whenever the link is up, until
// it holds one. Must die before the container.
class PrinterTopologyStarter : public QObject {
public:
    explicit PrinterTopologyStarter(ProviderContainer& container, QObject* parent = nullptr);

private:
    void _onSignIn();
    void _loadIfNoneHeld(PrinterTopologyNotifier& topology);
    void _rebuild();

    ProviderContainer& _container;
    bool _hasStarted = false;
};
