#pragma once

#include "pos/services/manager_authoriser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace test {

// What a scripted manager answers and what was asked of them.
struct AuthoriserScript {
    QList<std::optional<QString>> answers; // one per request, first first; when empty every request gets `fallback`
    std::optional<QString> fallback;
    QStringList descriptions;
    QStringList actionTypes;
};

// A manager who answers from a script instead of a dialog.
class ScriptedAuthoriser : public ManagerAuthoriser {
public:
    explicit ScriptedAuthoriser(AuthoriserScript& script)
        : _script(script)
    {
    }

    static std::unique_ptr<ManagerAuthoriser> make(AuthoriserScript& script)
    {
        return std::make_unique<ScriptedAuthoriser>(script);
    }

    QCoro::Task<bool> approve(QString description, QString actionType, double) override
    {
        const std::optional<QString> pin = co_await pinFor(std::move(description), std::move(actionType), 0);
        co_return pin.has_value();
    }

    QCoro::Task<std::optional<QString>> pinFor(QString description, QString actionType, double) override
    {
        _script.descriptions.append(description);
        _script.actionTypes.append(actionType);
        if (_script.answers.isEmpty()) {
            co_return _script.fallback;
        }
        co_return _script.answers.takeFirst();
    }

    QCoro::Task<std::optional<ManagerAuthorizationResult>> authorise(QString, double) override
    {
        co_return std::nullopt;
    }

private:
    AuthoriserScript& _script;
};

} // namespace test
