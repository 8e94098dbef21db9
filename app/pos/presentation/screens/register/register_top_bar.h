#pragma once

#include "pos/presentation/screens/register/register_top_bar_controller.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class BrandMark;
class KestroBadge;
class QLabel;
class ThemedLabel;
class TopBarButton;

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
    TopBarButton* _till;
    TopBarButton* _orders;
    TopBarButton* _syncBadge;
    TopBarButton* _display;
    TopBarButton* _syncSettings;
    TopBarButton* _printers;
    TopBarButton* _lock;
};

// A tappable chip or round icon of the top bar: an icon, an optional text, an
// optional count bubble, tinted by role.
class TopBarButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Tint { neutral, success, warning, danger, primary };

    TopBarButton(const QString& objectName, QWidget* parent = nullptr);

    void present(const QString& icon, const QString& text, Tint tint, int bubbleCount = 0);
    // A small spinner in place of the icon; the button ignores taps meanwhile.
    void setSpinning(bool isSpinning);
    bool isSpinning() const { return _isSpinning; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void spinningChanged(bool isSpinning);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont _font() const;
    QString _icon;
    Tint _tint = Tint::neutral;
    int _bubbleCount = 0;
    bool _isSpinning = false;
};
