/*
 * Checks what PreferencesPlugin keeps on disk when a store or backend reaches it over a Messenger.
 * The fixture holds one file path, messenger and backend; a test opens a plug-in on them before
 * making calls and, where a restart matters, lets it go out of scope and opens another on the same
 * file. Value kinds, file permissions, hand-edited entries and refused calls are covered this way.
 */
#include "host/plugins/preferences_plugin.h"

#include "core/platform/channel_preferences_backend.h"
#include "core/storage/preferences_store.h"

#include "engine/channel_error.h"
#include "engine/messenger.h"
#include "engine/platform_channels.h"

#include "host/channel_failure.h"
#include "host/file_permissions.h"

#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace {

using test::ownerOnly;
using test::permissionsOf;

class PreferencesPluginTest : public ::testing::Test {
protected:
    // The caller owns the plug-in, and its lifetime stands for one run of the program.
    std::unique_ptr<PreferencesPlugin> openPlugin() { return std::make_unique<PreferencesPlugin>(_messenger, _path); }

    // Gives an empty string when the call succeeds, so comparing with an expected code also fails
    // if no refusal came.
    QString callFailureCode(const QString& method, const Json& arguments)
    {
        const auto failure = test::await(
            test::channelFailureOf(_messenger.invokeMethod(PlatformChannels::preferences, method, arguments)));
        return failure ? failure->code() : QString();
    }

    // The order of these members matters: _path is built from _folder, and _backend from
    // _messenger.
    test::TempAppFolder _folder;
    QString _path = _folder.path() + QStringLiteral("/config/preferences.ini");
    Messenger _messenger;
    ChannelPreferencesBackend _backend{_messenger};
};

} // namespace

TEST_F(PreferencesPluginTest, ValuesKeepTheirKindAcrossARestart)
{
    {
        const auto plugin = openPlugin();
        auto store = test::await(PreferencesStore::open(_backend));
        // Quotes and a slash in the value put the escaping to the test, as it is stored as JSON
        // text inside an INI file.
        test::await(store->setString(QStringLiteral("pos_tenant_name"), QStringLiteral("Harbour \"Cafe\" / Bar")));
        test::await(store->setInt(QStringLiteral("pos_location_id"), 7));
        test::await(store->setDouble(QStringLiteral("pos_scale"), 1.25));
        test::await(store->setBool(QStringLiteral("pos_is_dark"), false));
        test::await(
            store->setStringList(QStringLiteral("kestro_local_printers"), {QStringLiteral("{\"ip\":\"127.0.0.1\"}")}));
        test::await(store->setString(QStringLiteral("pos_device_token_hint"), QStringLiteral("gone")));
        test::await(store->remove(QStringLiteral("pos_device_token_hint")));
    }

    const auto plugin = openPlugin();
    const auto store = test::await(PreferencesStore::open(_backend));

    // Six keys were set and one was removed again, which leaves five.
    EXPECT_EQ(store->keys().size(), 5);
    EXPECT_EQ(store->getString(QStringLiteral("pos_tenant_name")), QStringLiteral("Harbour \"Cafe\" / Bar"));
    EXPECT_EQ(store->getInt(QStringLiteral("pos_location_id")), 7);
    EXPECT_EQ(store->getDouble(QStringLiteral("pos_scale")), 1.25);
    EXPECT_EQ(store->getBool(QStringLiteral("pos_is_dark")), false);
    EXPECT_EQ(store->getStringList(QStringLiteral("kestro_local_printers")),
              QStringList{QStringLiteral("{\"ip\":\"127.0.0.1\"}")});
    EXPECT_FALSE(store->containsKey(QStringLiteral("pos_device_token_hint")));
}

TEST_F(PreferencesPluginTest, TheFileIsOwnerOnlyFromCreationAndAfterEveryWrite)
{
    {
        const auto plugin = openPlugin();
        EXPECT_EQ(permissionsOf(_path), ownerOnly) << "at creation";
        // Checked again after writing, because a save that replaces the file could bring other
        // permissions with it.
        test::await(_backend.set(QStringLiteral("pos_terminal_id"), "TERM-02"));
        EXPECT_EQ(permissionsOf(_path), ownerOnly) << "after a write";
    }
    // A file someone opened up is closed again when the program opens it.
    ASSERT_TRUE(QFile::setPermissions(_path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The permissions were widened while no plug-in was alive, so opening this one has to narrow
    // them.
    const auto plugin = openPlugin();
    EXPECT_EQ(permissionsOf(_path), ownerOnly) << "at open";
}

TEST_F(PreferencesPluginTest, AHandEditedValueThatIsNotJsonIsSkipped)
{
    {
        // QSettings writes pending changes when it is destroyed, so this scope must end before the
        // plug-in opens the file.
        QSettings settings(_path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("pos_location_id"), QStringLiteral("7"));
        settings.setValue(QStringLiteral("pos_broken"), QStringLiteral("{not json"));
    }
    const auto plugin = openPlugin();

    // The text 7 parses as JSON and loads as a number; {not json does not parse, so its key is
    // left out and the rest of the load still succeeds.
    EXPECT_EQ(test::await(_backend.loadAll()), (Json{{"pos_location_id", 7}}));
}

TEST_F(PreferencesPluginTest, MalformedCallsAreRefused)
{
    const auto plugin = openPlugin();

    // In turn: no key, an empty key, no value, and a key that is not a string, all refused as bad
    // arguments. The last call names a method the plug-in does not offer and gets a different
    // code.
    EXPECT_EQ(callFailureCode(QStringLiteral("set"), Json{{"value", 1}}), QStringLiteral("invalid_arguments"));
    EXPECT_EQ(callFailureCode(QStringLiteral("set"), Json{{"key", ""}, {"value", 1}}),
              QStringLiteral("invalid_arguments"));
    EXPECT_EQ(callFailureCode(QStringLiteral("set"), Json{{"key", "pos_x"}}), QStringLiteral("invalid_arguments"));
    EXPECT_EQ(callFailureCode(QStringLiteral("remove"), Json{{"key", 5}}), QStringLiteral("invalid_arguments"));
    EXPECT_EQ(callFailureCode(QStringLiteral("clear"), Json::object()), QStringLiteral("not_implemented"));
}
