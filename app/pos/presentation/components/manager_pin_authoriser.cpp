/*
 * Forwards three kinds of consent request to the manager dialog and awaits the answer, after
 * checking that the screen it would open over still exists. The screen pointer and the services
 * are kept from construction, and each request opens a dialog of its own.
 */
#include "pos/presentation/components/manager_pin_authoriser.h"

ManagerPinAuthoriser::ManagerPinAuthoriser(QWidget* context, ManagerPinDialogServices services)
    : _context(context)
    , _services(services)
{
}

// A screen gone before the dialog opens gets the answer of a cancel.
QCoro::Task<bool> ManagerPinAuthoriser::approve(QString description, QString actionType, double impactAmount)
{
    if (_context.isNull()) {
        co_return false;
    }
    co_return co_await ManagerPinDialog::show(_context, _services, std::move(description), std::move(actionType),
                                              impactAmount);
}

QCoro::Task<std::optional<QString>> ManagerPinAuthoriser::pinFor(QString description, QString actionType,
                                                                 double impactAmount)
{
    if (_context.isNull()) {
        // The same answer pinOf gives for a cancelled dialog, so the caller handles both alike.
        co_return std::nullopt;
    }
    co_return co_await ManagerPinDialog::showForPin(_context, _services, std::move(description), std::move(actionType),
                                                    impactAmount);
}

QCoro::Task<std::optional<ManagerAuthorizationResult>> ManagerPinAuthoriser::authorise(QString description,
                                                                                       double impactAmount)
{
    if (_context.isNull()) {
        co_return std::nullopt;
    }
    // No action type is passed here, because showForAuth fills in a fixed one.
    co_return co_await ManagerPinDialog::showForAuth(_context, _services, std::move(description), impactAmount);
}
