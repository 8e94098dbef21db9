/*
 * Holds the typed values of the customer dialog and carries them through to a save. Setters copy
 * the state, change one part and publish it; submit() then checks the input, asks a manager if the
 * credit limit calls for it, marks the state busy and creates or updates the customer. Failures
 * the cashier can act on end up in the state's error, while exceptions pass to the caller. After a
 * successful edit, a ticket that carries the same customer gets the new data too.
 */
#include "pos/presentation/screens/customers/customer_profile_controller.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/json_read.h"
#include "core/utils/money.h"
#include "core/utils/phone_validator.h"
#include "engine/while_alive.h"
#include "pos/presentation/screens/customers/typed_amount.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/customer_notifier.h"
#include "pos/services/manager_authoriser.h"

#include <utility>

namespace {

CustomerProfileState openingState(const PosSettingsModel& settings, const std::optional<CustomerModel>& editing)
{
    CustomerProfileState opening;
    if (!editing) {
        // A default limit of 0 leaves the field blank instead of showing a zero.
        if (settings.tabDefaultCreditLimit > 0) {
            opening.limitText = money::formatNoDecimals(settings.tabDefaultCreditLimit);
        }
        return opening;
    }
    opening.name = editing->name;
    opening.phone = editing->telephone;
    opening.email = editing->email.value_or(QString());
    if (editing->creditLimit > 0) {
        // This text has to read back as the same number, or _needsManager() would take an
        // untouched limit for a change.
        opening.limitText = TypedAmount::fieldText(editing->creditLimit);
    }
    opening.isHouseCreditOn = editing->tabEnabled;
    return opening;
}

std::optional<QString> emailOf(const QString& text)
{
    // Blank or all-space input becomes none, so no empty address is stored.
    const QString email = text.trimmed();
    return email.isEmpty() ? std::nullopt : std::optional<QString>(email);
}

} // namespace

// The base class is initialised first, so openingState() reads the settings and the customer
// before the initialisers below move them into the members.
CustomerProfileController::CustomerProfileController(CustomerNotifier& customers, CartNotifier& cart,
                                                     PosSettingsModel settings, ManagerAuthoriser& manager,
                                                     std::optional<CustomerModel> editing, QObject* parent)
    : Notifier<CustomerProfileState>(openingState(settings, editing), parent)
    , _customers(customers)
    , _cart(cart)
    , _settings(std::move(settings))
    , _manager(manager)
    , _editing(std::move(editing))
{
}

bool CustomerProfileController::isHouseCreditOnHere() const
{
    return _settings.enableCustomerTabs && _settings.isTabEnabledHere;
}

void CustomerProfileController::setName(const QString& text)
{
    _setText(&CustomerProfileState::name, text);
}

void CustomerProfileController::setPhone(const QString& text)
{
    _setText(&CustomerProfileState::phone, text);
}

void CustomerProfileController::setEmail(const QString& text)
{
    _setText(&CustomerProfileState::email, text);
}

void CustomerProfileController::setLimitText(const QString& text)
{
    _setText(&CustomerProfileState::limitText, text);
}

// The member pointer picks which text to replace, so the setters share one body. An error already
// showing is kept while the cashier types.
void CustomerProfileController::_setText(QString CustomerProfileState::*field, const QString& text)
{
    CustomerProfileState next = state();
    next.*field = text;
    setState(std::move(next));
}

void CustomerProfileController::setHouseCredit(bool isOn)
{
    CustomerProfileState next = state();
    next.isHouseCreditOn = isOn;
    // Switching off drops the error but keeps the limit text, so switching on again brings the
    // typed figure back.
    if (!isOn) {
        next.error.reset();
    }
    setState(std::move(next));
}

QCoro::Task<std::optional<CustomerModel>> CustomerProfileController::submit()
{
    // A call made while a save is running ends at once with none and starts no second save.
    if (state().isBusy) {
        co_return std::nullopt;
    }
    if (std::optional<QString> error = _inputError()) {
        _setError(std::move(error));
        co_return std::nullopt;
    }
    // The limit is read once, before the manager is asked, so the figure in the request is also
    // the one handed to the save.
    const double limit = TypedAmount::read(state().limitText);
    if (_needsManager(limit)) {
        const QString verb = isEditing() ? QStringLiteral("Update") : QStringLiteral("Assign");
        const QString description =
            QStringLiteral("%1 Khata Credit Limit: %2").arg(verb, CurrencyFormatter::format(limit));
        auto asking = whileAlive(this, _manager.approve(description, creditLimitAction));
        const bool isApproved = co_await std::move(asking);
        if (!isApproved) {
            _setError(QStringLiteral("Manager authorization denied."));
            co_return std::nullopt;
        }
    }
    // Clears the previous message and marks the state busy in a single change.
    _setError(std::nullopt, true);
    std::optional<CustomerModel> saved;
    try {
        if (_editing) {
            auto saving = whileAlive(this, _customers.updateCustomerProfile(_editing->id, _profile(limit)));
            saved = co_await std::move(saving);
        } else {
            auto saving = whileAlive(this, _customers.createQuickCustomer(_profile(limit)));
            saved = co_await std::move(saving);
        }
    } catch (const OwnerGone&) {
        // The controller no longer exists at this point, so its state must not be touched as it is
        // in the branch below.
        throw;
    } catch (...) {
        // The busy flag must be cleared before the exception leaves, or submit() would refuse
        // every later try.
        _setError(std::nullopt);
        throw;
    }
    if (!saved) {
        const QString fallback = isEditing() ? QStringLiteral("Failed to update customer profile.")
                                             : QStringLiteral("Failed to register customer.");
        // The notifier's own message wins; a missing or empty one gives way to the general text.
        const QString message = _customers.state().errorMessage.value_or(QString());
        _setError(message.isEmpty() ? fallback : message);
        co_return std::nullopt;
    }
    _setError(std::nullopt);
    if (_editing) {
        _reattachIfOnTicket(*saved);
    }
    co_return saved;
}

std::optional<QString> CustomerProfileController::_inputError() const
{
    if (state().name.trimmed().isEmpty()) {
        return QStringLiteral("Name is required.");
    }
    return PhoneValidator::validate(state().phone.trimmed());
}

// A new customer needs consent for a limit above 0. For one stored with a limit of 5000 and the
// tab on, 5000 needs none, while 4000 and 6000 both do; if the stored tab is off, turning it on
// needs consent even at 5000.
bool CustomerProfileController::_needsManager(double limit) const
{
    if (!isHouseCreditOnHere() || !_settings.tabRequireManagerPinForLimitChange || !state().isHouseCreditOn) {
        return false;
    }
    if (!_editing) {
        return limit > 0;
    }
    return limit != _editing->creditLimit || !_editing->tabEnabled;
}

CustomerProfile CustomerProfileController::_profile(double limit) const
{
    const bool isSwitchOn = state().isHouseCreditOn;
    CustomerProfile profile;
    profile.name = state().name.trimmed();
    profile.telephone = state().phone.trimmed();
    profile.email = emailOf(state().email);
    if (isHouseCreditOnHere()) {
        profile.tabEnabled = isSwitchOn;
        // With the switch off the limit is saved as 0, whatever the hidden field still holds.
        profile.creditLimit = isSwitchOn ? limit : 0;
    } else if (_editing) {
        // House credit cannot be edited here, so the stored tab and limit are carried over;
        // otherwise changing a name would reset them.
        profile.tabEnabled = _editing->tabEnabled;
        profile.creditLimit = _editing->creditLimit;
    }
    // An existing customer keeps their own payment terms; the default from the settings is for new
    // ones.
    profile.paymentTermsDays = _editing ? _editing->paymentTermsDays : _settings.tabDefaultSettlementDays;
    return profile;
}

// Error and busy flag change together. Since isBusy defaults to false, reporting an error also
// ends the busy state.
void CustomerProfileController::_setError(std::optional<QString> error, bool isBusy)
{
    CustomerProfileState next = state();
    next.error = std::move(error);
    next.isBusy = isBusy;
    setState(std::move(next));
}

// The ticket holds its customer as JSON, so the match is made on its id. A ticket with no
// customer, or with another one, is left alone.
void CustomerProfileController::_reattachIfOnTicket(const CustomerModel& updated)
{
    const std::optional<Json>& onTicket = _cart.state().customer;
    if (onTicket && onTicket->is_object() && JsonRead::readOptionalInt(*onTicket, "id") == updated.id) {
        _cart.attachCustomer(updated.toJson());
    }
}
