/*
 * Keeps the pairing form's state in step with two sources: the checks on the typed texts and the
 * shared AuthNotifier. signIn runs validate first and hands the texts to loginTenant only when it
 * passes. Progress and failure come back through the auth notifier's changed signal, not through
 * signIn.
 */
#include "pos/presentation/screens/auth/tenant_sign_in_controller.h"

#include "core/config/terminal_config_service.h"
#include "pos/providers/auth_notifier.h"
#include "pos/repositories/auth_repository.h"

namespace {

std::optional<QString> errorWhen(bool failed, const QString& text)
{
    return failed ? std::optional<QString>(text) : std::nullopt;
}

std::optional<QString> subdomainError(const QString& trimmed)
{
    if (trimmed.isEmpty()) {
        return TenantSignInController::emptySubdomainText;
    }
    return errorWhen(!AuthRepository::tenantHostFor(trimmed).has_value(), TenantSignInController::invalidSubdomainText);
}

} // namespace

TenantSignInController::TenantSignInController(AuthNotifier& auth, QObject* parent)
    : Notifier(TenantSignInState{}, parent)
    , _auth(auth)
{
    // Copies the current auth state at once, since the signal below reports later changes only.
    _followAuth();
    connect(&_auth, &NotifierBase::changed, this, &TenantSignInController::_followAuth);
}

QString TenantSignInController::prefilledSubdomain(const TerminalConfigService& config)
{
    return config.hasTenant() ? config.tenantSubdomain() : QString();
}

bool TenantSignInController::validate(const QString& subdomain, const QString& login, const QString& password)
{
    TenantSignInState next = state();
    // All three checks run before the result is formed, so one attempt can mark several fields.
    next.subdomainError = subdomainError(subdomain.trimmed());
    next.loginError = errorWhen(login.trimmed().isEmpty(), emptyLoginText);
    next.passwordError = errorWhen(password.trimmed().isEmpty(), emptyPasswordText);
    setState(next);
    return !next.subdomainError && !next.loginError && !next.passwordError;
}

QCoro::Task<bool> TenantSignInController::signIn(QString subdomain, QString login, QString password)
{
    // While busy the attempt ends before validate, so the shown field errors stay as they are.
    if (state().isBusy || !validate(subdomain, login, password)) {
        co_return false;
    }
    co_return co_await _auth.loginTenant(login.trimmed(), password.trimmed(), subdomain.trimmed());
}

void TenantSignInController::_followAuth()
{
    // Starts from the present state so the field errors survive an auth change.
    TenantSignInState next = state();
    next.isBusy = _auth.state().isLoading;
    next.errorMessage = _auth.state().errorMessage;
    setState(std::move(next));
}
