/*
 * Stands in for the manager's dialog: the three request coroutines pass through _answer, which
 * logs the request before it takes an answer, so cancelled requests are logged too.
 */
#include "pos/presentation/screens/shift/scripted_authoriser.h"

namespace test {

ScriptedAuthoriser::ScriptedAuthoriser(QList<std::optional<QString>> answers)
{
    _script->answers = std::move(answers);
}

void ScriptedAuthoriser::script(QList<std::optional<QString>> answers)
{
    _script->answers = std::move(answers);
}

QCoro::Task<bool> ScriptedAuthoriser::approve(QString description, QString actionType, double)
{
    co_return _answer(std::move(description), std::move(actionType)).has_value();
}

QCoro::Task<std::optional<QString>> ScriptedAuthoriser::pinFor(QString description, QString actionType, double)
{
    co_return _answer(std::move(description), std::move(actionType));
}

// Uses up a scripted answer although it returns none, and logs an empty action type because it is
// given none.
QCoro::Task<std::optional<ManagerAuthorizationResult>> ScriptedAuthoriser::authorise(QString description, double)
{
    _answer(std::move(description), QString());
    co_return std::nullopt;
}

const QList<ScriptedAuthoriser::Request>& ScriptedAuthoriser::requests() const
{
    return _script->requests;
}

std::optional<QString> ScriptedAuthoriser::_answer(QString description, QString actionType)
{
    _script->requests.append({std::move(description), std::move(actionType)});
    // takeFirst needs a list that is not empty, hence the check before it.
    return _script->answers.isEmpty() ? std::nullopt : _script->answers.takeFirst();
}

} // namespace test
