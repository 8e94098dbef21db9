#pragma once

#include "core/state/notifier.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AuthNotifier;
class TerminalConfigService;

struct TenantSignInState {
    // One text per field, set by an attempt and kept until the next one.
    std::optional<QString> subdomainError;
    std::optional<QString> loginError;
    std::optional<QString> passwordError;
    bool isBusy = false;                 // a sign-in runs
    std::optional<QString> errorMessage; // why the last sign-in failed

    bool operator==(const TenantSignInState&) const = default;
};

// The pairing form without a window. Each attempt checks the three fields
// (typing clears nothing) and sends the trimmed texts, password included, only
// when all pass. A subdomain is taken only when it names a host on the built-in
// domain, so the owner's password never goes anywhere else.
class TenantSignInController : public Notifier<TenantSignInState> {
    Q_OBJECT

public:
    static inline const QString emptySubdomainText = QStringLiteral("Enter your restaurant subdomain");
    static inline const QString invalidSubdomainText = QStringLiteral("Enter a valid restaurant subdomain");
    static inline const QString emptyLoginText = QStringLiteral("Enter your email or phone number");
    static inline const QString emptyPasswordText = QStringLiteral("Enter your account password");

    explicit TenantSignInController(AuthNotifier& auth, QObject* parent = nullptr);

    // The stored subdomain while the terminal is still paired, else empty.
    static QString prefilledSubdomain(const TerminalConfigService& config);

    // Sets the three error texts for these inputs; true when none is set.
    bool validate(const QString& subdomain, const QString& login, const QString& password);
    // One attempt: the checks, then the pairing. True once the terminal is paired.
    QCoro::Task<bool> signIn(QString subdomain, QString login, QString password);

private:
    void _followAuth();

    AuthNotifier& _auth;
};
