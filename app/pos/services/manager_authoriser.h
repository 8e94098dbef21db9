#pragma once

#include "core/models/manager_authorization_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// A supervisor's consent, as the screens' logic asks for it. The screens answer
// it with the manager PIN dialog; controller tests answer it from a script.
class ManagerAuthoriser {
public:
    virtual ~ManagerAuthoriser() = default;

    // Yes when a supervisor approved; no when the dialog was cancelled.
    virtual QCoro::Task<bool> approve(QString description, QString actionType, double impactAmount = 0) = 0;
    // The PIN as typed, or "REMOTE_<approval id>"; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> pinFor(QString description, QString actionType,
                                                       double impactAmount = 0) = 0;
    // The whole authorisation record of a discount override; none when cancelled.
    virtual QCoro::Task<std::optional<ManagerAuthorizationResult>> authorise(QString description,
                                                                             double impactAmount) = 0;
};
