#pragma once

#include "core/platform/url_opener_client.h"
#include "core/services/fake_channel.h"

#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include <QString>
#include <QStringList>

namespace test {

// The desktop's URL opener as the update prompts reach it, through the real
// client and channel: the links asked for are recorded and the test sets the
// answer. Nothing is ever opened.
class FakeUrlOpener {
public:
    enum class Answer { opened, notOpened, fails };

    FakeUrlOpener();

    UrlOpenerClient& client();
    // `fails` fails the call with a ChannelError carrying `error`.
    void setAnswer(Answer answer, QString error = {});
    const QStringList& links() const;

private:
    Json _answer(const Json& arguments);

    Answer _nextAnswer = Answer::opened;
    QString _error;
    QStringList _links;
    Messenger _messenger;
    FakeChannel _channel;
    UrlOpenerClient _client;
};

// The host's own URL opener plug-in, for links it refuses before anything is
// opened (those that are not https).
class RefusingUrlOpener {
public:
    RefusingUrlOpener();

    UrlOpenerClient& client();

private:
    Messenger _messenger;
    PluginRegistrar _registrar;
    UrlOpenerClient _client;
};

} // namespace test
