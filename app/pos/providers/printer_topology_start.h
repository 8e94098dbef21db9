#pragma once

#include <QMetaObject>
#include <QObject>

class AuthNotifier;
class ProviderContainer;

// Builds the printer topology (which starts its first load) when the first
// staff session begins, so the first print finds its roles loaded or loading,
// and builds it afresh whenever the terminal is paired anew or switches
// station, so that terminal's printers are in force without a restart. Must
// die before the container.
class PrinterTopologyStarter : public QObject {
public:
    explicit PrinterTopologyStarter(ProviderContainer& container, QObject* parent = nullptr);

private:
    void _watchSignIn();
    void _startOnSession(const AuthNotifier& auth);
    void _rebuild();

    ProviderContainer& _container;
    QMetaObject::Connection _signIn;
    bool _hasStarted = false;
};
