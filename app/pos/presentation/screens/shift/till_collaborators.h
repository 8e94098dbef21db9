#pragma once

#include <QString>

#include <functional>
#include <memory>

class AuthNotifier;
class Clock;
class ManagerAuthoriser;
class Navigator;
class OrdersNotifier;
class PrinterOrderDispatcher;
class ShiftNotifier;
class TerminalConfigService;
class QWidget;

// What the till's sheets and dialogs work with, taken from the provider
// container once by the make functions; every reference outlives them.
struct TillCollaborators {
    ShiftNotifier& shift;
    AuthNotifier& auth;
    OrdersNotifier& orders;
    const TerminalConfigService& config;
    PrinterOrderDispatcher& printer;
    const Clock& clock;
    // A manager's consent asked over the screen of `context`.
    std::function<std::unique_ptr<ManagerAuthoriser>(QWidget* context)> managerAuthoriser;
    // The orders hub page, built afresh.
    std::function<QWidget*()> makeOrdersScreen;
    // The PIN pad as the navigator's only route.
    std::function<void(Navigator& navigator)> showPinPadOnly;
};
