/*
 * Plays the manager by answering authorisation requests from a queue and logging them. The three
 * overridden calls all go through _answer(), which logs the request and then takes the next
 * answer, or the standing one once the queue is empty. They finish without suspending, so a caller
 * gets its answer at once.
 */
#include "pos/presentation/screens/scripted_authoriser.h"

namespace test {

ScriptedAuthoriser::ScriptedAuthoriser(QList<std::optional<QString>> answers)
{
    _script->answers = std::move(answers);
}

void ScriptedAuthoriser::script(QList<std::optional<QString>> answers)
{
    // Replaces the answers still waiting; the standing answer and the logged requests stay.
    _script->answers = std::move(answers);
}

QCoro::Task<bool> ScriptedAuthoriser::approve(QString description, QString actionType, double)
{
    // Whatever PIN the script holds counts as a yes; only a missing one refuses.
    co_return _answer(std::move(description), std::move(actionType)).has_value();
}

QCoro::Task<std::optional<QString>> ScriptedAuthoriser::pinFor(QString description, QString actionType, double)
{
    co_return _answer(std::move(description), std::move(actionType));
}

QCoro::Task<std::optional<ManagerAuthorizationResult>> ScriptedAuthoriser::authorise(QString description, double)
{
    // The request is logged without an action type and uses up an answer, but the result is none
    // even if that answer was a PIN.
    _answer(std::move(description), QString());
    co_return std::nullopt;
}

void ScriptedAuthoriser::answerPastTheScript(std::optional<QString> answer)
{
    _script->standingAnswer = std::move(answer);
}

const QList<ScriptedAuthoriser::Request>& ScriptedAuthoriser::requests() const
{
    return _script->requests;
}

QStringList ScriptedAuthoriser::descriptions() const
{
    QStringList descriptions;
    for (const Request& request : _script->requests) {
        descriptions.append(request.description);
    }
    return descriptions;
}

QStringList ScriptedAuthoriser::actionTypes() const
{
    QStringList actionTypes;
    for (const Request& request : _script->requests) {
        actionTypes.append(request.actionType);
    }
    return actionTypes;
}

std::optional<QString> ScriptedAuthoriser::_answer(QString description, QString actionType)
{
    _script->requests.append({std::move(description), std::move(actionType)});
    return _script->answers.isEmpty() ? _script->standingAnswer : _script->answers.takeFirst();
}

} // namespace test
