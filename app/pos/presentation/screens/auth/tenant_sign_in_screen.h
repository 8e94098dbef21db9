#pragma once

#include "pos/presentation/screens/auth/tenant_sign_in_controller.h"

#include <QWidget>

#include <functional>

class AppVersionService;
class ErrorBox;
class KestroAsyncButton;
class KestroTextField;
class QLabel;
class KestroIconButton;

// Pairs the terminal with a restaurant account: subdomain, owner login and
// password, and "Pair Register". Errors show under their fields after an
// attempt; the sign-in failure shows in a box above them.
class TenantSignInScreen : public QWidget {
    Q_OBJECT

public:
    // `onPaired` runs once a pairing succeeded while the screen is still shown.
    TenantSignInScreen(AuthNotifier& auth, AppVersionService& versions, QString prefilledSubdomain,
                       std::function<void(QWidget* screen)> onPaired, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _buildCard();
    KestroTextField* _buildField(const char* objectName, const QString& label, const QString& hint,
                                 const QString& icon);
    void _render(const TenantSignInState& state);
    void _togglePasswordShown();
    QCoro::Task<> _signIn();

    TenantSignInController* _controller;
    std::function<void(QWidget* screen)> _onPaired;
    ErrorBox* _errorBox = nullptr;
    KestroTextField* _subdomain = nullptr;
    KestroTextField* _login = nullptr;
    KestroTextField* _password = nullptr;
    KestroIconButton* _showPassword = nullptr;
    KestroAsyncButton* _pairButton = nullptr;
    bool _isPasswordHidden = true;
};
