/*
 * Asks for the application's details through the client, with the plug-in answering on the same
 * messenger.
 */
#include "host/plugins/application_info_plugin.h"

#include "core/platform/application_info_client.h"

#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(ApplicationInfoPlugin, ReportsTheBuildsNameVersionAndBuildNumber)
{
    Messenger messenger;
    PluginRegistrar registrar(messenger, QStringLiteral("ApplicationInfoPlugin"));
    ApplicationInfoPlugin::registerWithRegistrar(registrar);

    const ApplicationInfo info = test::await(ApplicationInfoClient(messenger).info());

    EXPECT_EQ(info.appName, QStringLiteral("Kestro POS"));
    EXPECT_EQ(info.packageName, QStringLiteral("com.kestro.pos"));
    // This and the build number come from macros that must expand to string literals, as
    // QStringLiteral takes nothing else.
    EXPECT_EQ(info.version, QStringLiteral(KESTRO_EXPECTED_VERSION));
    EXPECT_EQ(info.buildNumber, QStringLiteral(KESTRO_EXPECTED_BUILD_NUMBER));
}
