#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;

// A prompt of the Secret Service (to unlock a keyring, say): shown, then waited
// for until the user answers it, the service leaves the bus, or nobody has
// answered it for `answerTimeout`, when it is dismissed so that no dialog
// stays on screen.
class SecretPrompt : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::minutes answerTimeout{5};

    enum class Outcome {
        completed,
        dismissed,
        serviceLeft,
        unanswered,
    };

    struct Answer {
        Outcome outcome = Outcome::dismissed;
        // What the prompt made or unlocked, when it completed.
        QDBusVariant result;
    };

    // `clock` times the answer; it is read only before the first wait.
    static QCoro::Task<Answer> complete(QDBusConnection bus, QDBusObjectPath prompt, const Clock& clock);

    // Why a prompt that did not complete ended, for a message.
    static QString reasonOf(Outcome outcome);

signals:
    void ended();

private slots:
    void _completed(bool isDismissed, const QDBusVariant& result);

private:
    SecretPrompt(QDBusConnection bus, QDBusObjectPath prompt, const Clock& clock);

    void _listen();
    void _dismiss();
    void _end(Outcome outcome, const QDBusVariant& result = {});

    QDBusConnection _bus;
    QDBusObjectPath _prompt;
    std::unique_ptr<ClockTimer> _answerTimer;
    std::optional<Answer> _answer;
};
