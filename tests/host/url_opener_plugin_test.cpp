/*
 * Sends links that are not complete https addresses from the client through a messenger to the
 * registered plug-in, and checks that each one is refused with the same code and message.
 */
#include "host/plugins/url_opener_plugin.h"

#include "core/platform/url_opener_client.h"

#include "engine/channel_error.h"
#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include "host/channel_failure.h"

#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(UrlOpenerPlugin, RefusesEveryLinkThatIsNotHttps)
{
    Messenger messenger;
    PluginRegistrar registrar(messenger, QStringLiteral("UrlOpenerPlugin"));
    UrlOpenerPlugin::registerWithRegistrar(registrar);
    UrlOpenerClient opener(messenger);

    for (const char* link :
         {"file:///etc/passwd", "http://127.0.0.1/update.pkg", "ftp://127.0.0.1/update.pkg", "javascript:alert(1)",
          "smb://127.0.0.1/share", "https://", "https:///path", "not a link", ""}) {
        const auto failure = test::await(test::channelFailureOf(opener.openUrl(QString::fromLatin1(link))));
        ASSERT_TRUE(failure.has_value()) << "opened " << link;
        EXPECT_EQ(failure->code(), QStringLiteral("invalid_url")) << link;
        EXPECT_EQ(failure->message(), QStringLiteral("link is not https")) << link;
    }
}
