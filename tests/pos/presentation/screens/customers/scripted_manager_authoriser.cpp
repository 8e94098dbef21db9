/*
 * Stands in for the manager's PIN prompt in tests. Each screen gets its own forwarding object from
 * the entry, and they share one script holding the PIN, the hold flag and the list of questions.
 * An approval is a PIN question reduced to whether a PIN came back, so it is recorded and held the
 * same way.
 */
#include "pos/presentation/screens/customers/scripted_manager_authoriser.h"

#include <qcoro/qcorosignal.h>

namespace test {

namespace {

// Hands every question to the script, which outlives the screens that ask.
class ForwardingAuthoriser : public ManagerAuthoriser {
public:
    explicit ForwardingAuthoriser(ManagerAuthoriser& script)
        : _script(script)
    {
    }

    QCoro::Task<bool> approve(QString description, QString actionType, double impactAmount) override
    {
        return _script.approve(std::move(description), std::move(actionType), impactAmount);
    }

    QCoro::Task<std::optional<QString>> pinFor(QString description, QString actionType, double impactAmount) override
    {
        return _script.pinFor(std::move(description), std::move(actionType), impactAmount);
    }

    QCoro::Task<std::optional<ManagerAuthorizationResult>> authorise(QString description, double impactAmount) override
    {
        return _script.authorise(std::move(description), impactAmount);
    }

private:
    ManagerAuthoriser& _script;
};

} // namespace

ScriptedManagerAuthoriser::ScriptedManagerAuthoriser(std::optional<QString> pin)
    : _pin(std::move(pin))
{
}

ManagerAuthoriserEntry ScriptedManagerAuthoriser::entry()
{
    // The lambda captures this, so the script must outlive the entry as well as the authorisers
    // made from it.
    return ManagerAuthoriserEntry{
        [this](QWidget*) { return std::unique_ptr<ManagerAuthoriser>(std::make_unique<ForwardingAuthoriser>(*this)); }};
}

void ScriptedManagerAuthoriser::release(std::optional<QString> pin)
{
    // The PIN and the flag are set before the signal, because a resumed question reads _pin as
    // soon as it continues.
    _pin = std::move(pin);
    _isHolding = false;
    emit released();
}

QCoro::Task<bool> ScriptedManagerAuthoriser::approve(QString description, QString actionType, double impactAmount)
{
    auto asking = pinFor(std::move(description), std::move(actionType), impactAmount);
    const std::optional<QString> pin = co_await std::move(asking);
    co_return pin.has_value();
}

QCoro::Task<std::optional<QString>> ScriptedManagerAuthoriser::pinFor(QString description, QString actionType,
                                                                      double impactAmount)
{
    _questions.append({description, actionType, impactAmount});
    _isOpen = true;
    if (_isHolding) {
        co_await qCoro(this, &ScriptedManagerAuthoriser::released);
    }
    _isOpen = false;
    // Read after the wait, so the PIN given to release wins over the earlier one. It is copied, so
    // later questions get the same answer.
    std::optional<QString> pin = _pin;
    co_return pin;
}

QCoro::Task<std::optional<ManagerAuthorizationResult>> ScriptedManagerAuthoriser::authorise(QString, double)
{
    // Gives no authorisation and records no question, whatever PIN is set.
    co_return std::nullopt;
}

} // namespace test
