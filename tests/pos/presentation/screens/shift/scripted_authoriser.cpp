#include "pos/presentation/screens/shift/scripted_authoriser.h"

namespace test {

ScriptedAuthoriser::ScriptedAuthoriser(QList<std::optional<QString>> answers)
    : _answers(std::move(answers))
{
}

QCoro::Task<bool> ScriptedAuthoriser::approve(QString description, QString actionType, double)
{
    co_return _answer(std::move(description), std::move(actionType)).has_value();
}

QCoro::Task<std::optional<QString>> ScriptedAuthoriser::pinFor(QString description, QString actionType, double)
{
    co_return _answer(std::move(description), std::move(actionType));
}

QCoro::Task<std::optional<ManagerAuthorizationResult>> ScriptedAuthoriser::authorise(QString description, double)
{
    _answer(std::move(description), QString());
    co_return std::nullopt;
}

const QList<ScriptedAuthoriser::Request>& ScriptedAuthoriser::requests() const
{
    return _requests;
}

std::optional<QString> ScriptedAuthoriser::_answer(QString description, QString actionType)
{
    _requests.append({std::move(description), std::move(actionType)});
    return _answers.isEmpty() ? std::nullopt : _answers.takeFirst();
}

} // namespace test
