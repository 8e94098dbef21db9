/*
 * Answers requests for a manager's or a customer's consent from a test's script, with no dialog on
 * screen. Each request is first written to the shared `_asked` list, then the next answer is taken
 * from the queue of its kind, and `answerLater` hands it back on a later turn of the event loop.
 * The authoriser holds a reference to the script, so both write to one record.
 */
#include "scripted_approvals.h"

#include "support/next_turn.h"

namespace test {

// A dialog answers on a later turn of the event loop, never within the call;
// nothing of the authoriser is touched after that turn, as with the real one.
template <typename T> static QCoro::Task<T> answerLater(T answer)
{
    co_await detail::zeroTimer();
    co_return answer;
}

class ApprovalsAuthoriser : public ManagerAuthoriser {
public:
    explicit ApprovalsAuthoriser(ScriptedApprovals& script)
        : _script(script)
    {
    }

    QCoro::Task<bool> approve(QString description, QString actionType, double impactAmount) override
    {
        _script._asked.append({QStringLiteral("approve"), description, actionType, impactAmount});
        // The answer leaves its queue before the coroutine starts, so overlapping requests are
        // answered in the order they were made.
        return answerLater(ScriptedApprovals::next(_script._approvals, false));
    }

    QCoro::Task<std::optional<QString>> pinFor(QString description, QString actionType, double impactAmount) override
    {
        _script._asked.append({QStringLiteral("pinFor"), description, actionType, impactAmount});
        return answerLater(ScriptedApprovals::next<std::optional<QString>>(_script._pins, std::nullopt));
    }

    QCoro::Task<std::optional<ManagerAuthorizationResult>> authorise(QString description, double impactAmount) override
    {
        // This call carries no action type, so the record is given a fixed one.
        _script._asked.append(
            {QStringLiteral("authorise"), description, QStringLiteral("discount_tier1_override"), impactAmount});
        return answerLater(
            ScriptedApprovals::next<std::optional<ManagerAuthorizationResult>>(_script._authorisations, std::nullopt));
    }

private:
    ScriptedApprovals& _script;
};

std::unique_ptr<ManagerAuthoriser> ScriptedApprovals::authoriser()
{
    return std::make_unique<ApprovalsAuthoriser>(*this);
}

QCoro::Task<std::optional<CustomerKhataOtpResult>> ScriptedApprovals::askCustomer(CustomerKhataOtpRequest request)
{
    _asked.append({QStringLiteral("customer"), request.customerName, QString(), request.chargeAmount});
    _customerRequests.append(request);
    return answerLater(next<std::optional<CustomerKhataOtpResult>>(_customers, std::nullopt));
}

} // namespace test
