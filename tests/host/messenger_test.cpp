/*
 * Checks a Messenger's round trip against a plug-in scripted by each test: a call goes out by
 * channel and method, the handler's coroutine runs, and its reply or failure comes back to the
 * awaiting caller. A failure arrives as a ChannelError with a code and a message, whether the
 * handler threw one itself, threw a standard exception, or is not there to answer.
 */
#include "engine/channel_error.h"
#include "engine/messenger.h"

#include "host/channel_failure.h"

#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// A plug-in whose reply or failure each test chooses.
class ScriptedPlugin : public QObject {
public:
    // Set it before a call arrives: invoking an empty std::function throws std::bad_function_call.
    std::function<Json(const QString& method, const Json& arguments)> answer;

    // The arguments are taken by value, so the coroutine frame owns them. What answer throws
    // leaves through the task to whoever awaits it.
    QCoro::Task<Json> handleMethodCall(QString method, Json arguments) { co_return answer(method, arguments); }
};

const QString channel = QStringLiteral("test/channel");

} // namespace

TEST(Messenger, DeliversTheCallAndTheReply)
{
    Messenger messenger;
    ScriptedPlugin plugin;
    plugin.answer = [](const QString& method, const Json& arguments) {
        return Json{{"method", method.toStdString()}, {"echo", arguments}};
    };
    messenger.setMethodCallHandler(channel, &plugin, &ScriptedPlugin::handleMethodCall);

    const Json reply = test::await(messenger.invokeMethod(channel, QStringLiteral("ping"), Json{{"n", 1}}));

    EXPECT_EQ(reply, (Json{{"method", "ping"}, {"echo", {{"n", 1}}}}));
}

TEST(Messenger, ACallNobodyAnswersFailsAsAMissingPlugin)
{
    Messenger messenger;
    auto plugin = std::make_unique<ScriptedPlugin>();
    plugin->answer = [](const QString&, const Json&) { return Json(); };
    messenger.setMethodCallHandler(channel, plugin.get(), &ScriptedPlugin::handleMethodCall);
    // With the plug-in gone but its handler once registered, the first name in the loop tests a
    // dead receiver and the second a channel that never had one. Both must fail alike.
    plugin.reset();

    for (const QString& name : {channel, QStringLiteral("test/never_registered")}) {
        const auto failure = test::await(test::channelFailureOf(messenger.invokeMethod(name, QStringLiteral("ping"))));
        ASSERT_TRUE(failure.has_value()) << name.toStdString();
        EXPECT_EQ(failure->code(), QStringLiteral("missing_plugin"));
        EXPECT_EQ(failure->message(), QStringLiteral("No plug-in answers method ping on channel %1").arg(name));
    }
}

TEST(Messenger, APluginFailureReachesTheCallerAsAChannelError)
{
    struct Case {
        std::function<Json(const QString&, const Json&)> answer;
        QString code;
        QString message;
    };
    // A ChannelError keeps its own code and message; the std::runtime_error arrives under the code
    // "error" with its what() text as the message.
    const Case cases[] = {
        {[](const QString&, const Json&) -> Json {
             throw ChannelError(QStringLiteral("refused"), QStringLiteral("no"));
         },
         QStringLiteral("refused"), QStringLiteral("no")},
        {[](const QString&, const Json&) -> Json { throw std::runtime_error("disk full"); }, QStringLiteral("error"),
         QStringLiteral("disk full")},
    };
    for (const Case& testCase : cases) {
        Messenger messenger;
        ScriptedPlugin plugin;
        plugin.answer = testCase.answer;
        messenger.setMethodCallHandler(channel, &plugin, &ScriptedPlugin::handleMethodCall);
        const auto failure =
            test::await(test::channelFailureOf(messenger.invokeMethod(channel, QStringLiteral("ping"))));
        ASSERT_TRUE(failure.has_value()) << testCase.code.toStdString();
        EXPECT_EQ(failure->code(), testCase.code);
        EXPECT_EQ(failure->message(), testCase.message);
        EXPECT_EQ(QString::fromUtf8(failure->what()), testCase.message);
    }
}
