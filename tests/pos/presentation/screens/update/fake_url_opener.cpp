/*
 * Two URL openers for tests, with a Messenger in each, so that a call made through the real client
 * travels over the channel to a handler. One handler notes the link and gives the answer set last;
 * the other is the host's plug-in, which applies its own rules.
 */
#include "pos/presentation/screens/update/fake_url_opener.h"

#include "engine/channel_error.h"
#include "engine/platform_channels.h"

#include "host/plugins/url_opener_plugin.h"

namespace test {

FakeUrlOpener::FakeUrlOpener()
    : _channel(_messenger, PlatformChannels::urlOpener,
               [this](const QString&, const Json& arguments) { return _answer(arguments); })
    , _client(_messenger)
{
}

UrlOpenerClient& FakeUrlOpener::client()
{
    return _client;
}

void FakeUrlOpener::setAnswer(Answer answer, QString error)
{
    _nextAnswer = answer;
    _error = std::move(error);
}

const QStringList& FakeUrlOpener::links() const
{
    return _links;
}

Json FakeUrlOpener::_answer(const Json& arguments)
{
    // Noted before the answer is chosen, so a call that then fails still leaves its link in
    // links().
    _links.append(QString::fromStdString(arguments.at("url").get<std::string>()));
    if (_nextAnswer == Answer::fails) {
        throw ChannelError(QStringLiteral("platform_error"), _error);
    }
    return _nextAnswer == Answer::opened;
}

RefusingUrlOpener::RefusingUrlOpener()
    : _registrar(_messenger, QStringLiteral("UrlOpenerPlugin"))
    , _client(_messenger)
{
    UrlOpenerPlugin::registerWithRegistrar(_registrar);
}

UrlOpenerClient& RefusingUrlOpener::client()
{
    return _client;
}

} // namespace test
