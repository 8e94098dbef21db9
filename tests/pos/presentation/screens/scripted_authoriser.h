#pragma once

#include "pos/services/manager_authoriser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace test {

// A manager who answers from a script: each request takes the next answer (a
// PIN, or none for a cancelled dialog); past the script every request takes
// the standing answer, cancelled unless set. Every request is kept, in order.
// Copies share one script, so a screen may make an authoriser per request.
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

    // The next requests take these answers.
    void script(QList<std::optional<QString>> answers);
    // What every request past the script answers.
    void answerPastTheScript(std::optional<QString> answer);
    const QList<Request>& requests() const;
    QStringList descriptions() const;
    QStringList actionTypes() const;

private:
    struct Script {
        QList<std::optional<QString>> answers;
        std::optional<QString> standingAnswer;
        QList<Request> requests;
    };

    std::optional<QString> _answer(QString description, QString actionType);

    std::shared_ptr<Script> _script = std::make_shared<Script>();
};

} // namespace test
