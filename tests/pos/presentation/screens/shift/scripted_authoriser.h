#pragma once

#include "pos/services/manager_authoriser.h"

#include <QList>
#include <QString>

#include <optional>

namespace test {

// A manager who answers from a script: each request takes the next answer (a
// PIN, or none for a cancelled dialog); past the script every request is
// cancelled. Every request is kept, in order.
class ScriptedAuthoriser : public ManagerAuthoriser {
public:
    struct Request {
        QString description;
        QString actionType;
    };

    explicit ScriptedAuthoriser(QList<std::optional<QString>> answers = {});

    QCoro::Task<bool> approve(QString description, QString actionType, double impactAmount) override;
    QCoro::Task<std::optional<QString>> pinFor(QString description, QString actionType, double impactAmount) override;
    QCoro::Task<std::optional<ManagerAuthorizationResult>> authorise(QString description, double impactAmount) override;

    const QList<Request>& requests() const;

private:
    std::optional<QString> _answer(QString description, QString actionType);

    QList<std::optional<QString>> _answers;
    QList<Request> _requests;
};

} // namespace test
