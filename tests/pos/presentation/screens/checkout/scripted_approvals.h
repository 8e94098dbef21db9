#pragma once

#include "core/models/customer_khata_otp.h"
#include "pos/services/manager_authoriser.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace test {

// One request for a supervisor's or a customer's consent, as a dialog would have got it.
struct ConsentAsked {
    QString kind; // "approve", "pinFor", "authorise" or "customer"
    QString description;
    QString actionType;
    double impactAmount = 0;

    bool operator==(const ConsentAsked&) const = default;
};

// The manager dialog's and the customer dialog's answers, scripted in order;
// a dialog asked with nothing scripted is cancelled.
class ScriptedApprovals {
public:
    void approveNext(bool answer) { _approvals.push_back(answer); }
    void pinNext(std::optional<QString> pin) { _pins.push_back(std::move(pin)); }
    void authoriseNext(std::optional<ManagerAuthorizationResult> result)
    {
        _authorisations.push_back(std::move(result));
    }
    void customerNext(std::optional<CustomerKhataOtpResult> result) { _customers.push_back(std::move(result)); }

    const QList<ConsentAsked>& asked() const { return _asked; }
    const QList<CustomerKhataOtpRequest>& customerRequests() const { return _customerRequests; }

    // A ManagerAuthoriser answering from this script; the script outlives it.
    std::unique_ptr<ManagerAuthoriser> authoriser();
    QCoro::Task<std::optional<CustomerKhataOtpResult>> askCustomer(CustomerKhataOtpRequest request);

private:
    friend class ApprovalsAuthoriser;

    template <typename T> static T next(std::deque<T>& answers, const T& cancelled)
    {
        if (answers.empty()) {
            return cancelled;
        }
        const T answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<bool> _approvals;
    std::deque<std::optional<QString>> _pins;
    std::deque<std::optional<ManagerAuthorizationResult>> _authorisations;
    std::deque<std::optional<CustomerKhataOtpResult>> _customers;
    QList<ConsentAsked> _asked;
    QList<CustomerKhataOtpRequest> _customerRequests;
};

} // namespace test
