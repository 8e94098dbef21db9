#pragma once

#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/services/manager_authoriser.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace test {

// Answers the manager's consent from a script, in place of the PIN dialog.
// Every question is recorded. A held answer waits until the test releases it,
// as a dialog left open would.
class ScriptedManagerAuthoriser : public QObject, public ManagerAuthoriser {
    Q_OBJECT

public:
    struct Question {
        QString description;
        QString actionType;
        double impactAmount = 0;

        bool operator==(const Question&) const = default;
    };

    // The PIN a supervisor types; none: the dialog is cancelled.
    explicit ScriptedManagerAuthoriser(std::optional<QString> pin = std::nullopt);

    void holdAnswers() { _isHolding = true; }
    void release(std::optional<QString> pin);
    bool isOpen() const { return _isOpen; }
    const QList<Question>& questions() const { return _questions; }
    // An entry whose every authoriser asks this one.
    ManagerAuthoriserEntry entry();

    QCoro::Task<bool> approve(QString description, QString actionType, double impactAmount) override;
    QCoro::Task<std::optional<QString>> pinFor(QString description, QString actionType, double impactAmount) override;
    QCoro::Task<std::optional<ManagerAuthorizationResult>> authorise(QString description, double impactAmount) override;

signals:
    void released();

private:
    std::optional<QString> _pin;
    bool _isHolding = false;
    bool _isOpen = false;
    QList<Question> _questions;
};

} // namespace test
