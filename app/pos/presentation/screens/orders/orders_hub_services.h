#pragma once

#include <functional>
#include <memory>

class CartNotifier;
class Clock;
class ManagerAuthoriser;
class OrderRepository;
class OrdersNotifier;
class PosSettingsNotifier;
class PrinterOrderDispatcher;
class QWidget;

// What the orders hub, its detail panel and its dialogs reach; the hub's make
// function reads them from the provider container. All outlive the screens.
struct OrdersHubServices {
    OrdersNotifier& orders;
    CartNotifier& cart;
    OrderRepository& repository;
    PrinterOrderDispatcher& dispatcher;
    const PosSettingsNotifier& settings;
    const Clock& clock;
    // A manager's approval asked over a screen.
    std::function<std::unique_ptr<ManagerAuthoriser>(QWidget* context)> makeAuthoriser;
};
