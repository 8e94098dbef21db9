#pragma once

#include <QWidget>

class KestroPosAppController;
class Navigator;
class ProviderContainer;
class UpdatePrompts;

// The register's root: one navigator holding every screen, dialog and sheet,
// opening on pairing or on the PIN pad, watched as a whole for touches by the
// auto-lock. It shows the update prompts its controller asks for and, when the
// register locks, leaves the PIN pad as the only screen.
class KestroPosApp : public QWidget {
    Q_OBJECT

public:
    // `container` must outlive the root.
    explicit KestroPosApp(ProviderContainer& container, QWidget* parent = nullptr);
    ~KestroPosApp() override;

    // The root that holds `widget`, or nullptr.
    static KestroPosApp* of(QWidget* widget);

    // The root navigator: how code outside a screen reaches the screens.
    Navigator& navigator() const;
    KestroPosAppController& controller() const;

    // Pairing and unpairing rebuild the sign-in, settings and shift holders:
    // the controller starts over on the new ones (the old would follow the
    // dropped ones and never lock the register again).
    void followRebuiltHolders();

private:
    void _makeController();
    void _lockToPinPad();

    ProviderContainer& _container;
    Navigator* _navigator;
    KestroPosAppController* _controller;
    UpdatePrompts* _prompts;
    QWidget* _damageBanner;
};
