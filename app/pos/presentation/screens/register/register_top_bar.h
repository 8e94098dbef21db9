#pragma once

#include "pos/presentation/screens/register/register_top_bar_controller.h"

#include <QWidget>

#include <functional>

class BrandMark;
class KestroBadge;
class KestroChip;
class ThemedLabel;

// The register's top bar: who and where, then the till, the unpaid orders,
// the sync badge and the shortcuts. It only shows the controller's state and
// forwards taps.
class RegisterTopBar : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openTill;
        std::function<void()> openOrders;
        std::function<void()> openOutbox;
        std::function<void()> openDisplayPreferences;
        std::function<void()> syncSettings;
        std::function<void()> openPrinters;
        std::function<void()> lock;
    };

    RegisterTopBar(RegisterTopBarController& controller, Actions actions, QWidget* parent = nullptr);

    void setWide(bool isWide);

private:
    void _render(const RegisterTopBarState& state);

    RegisterTopBarController& _controller;
    bool _isWide = true;
    BrandMark* _logo;
    ThemedLabel* _title;
    KestroBadge* _staffBadge;
    ThemedLabel* _subtitle;
    KestroChip* _till;
    KestroChip* _orders;
    KestroChip* _syncBadge;
    KestroChip* _display;
    KestroChip* _syncSettings;
    KestroChip* _printers;
    KestroChip* _lock;
};
