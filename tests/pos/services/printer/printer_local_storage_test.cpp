/*
 * Checks how saved printers are kept in the preferences: one list of strings under one key, each
 * string a JSON record. The tests put raw entries into the store, call PrinterLocalStorage, and
 * then look at both the printers it loads and the entries left behind. The first test works on a
 * preferences file and rebuilds the store between steps, as a restart would. The others share a
 * fixture with an in-memory backend.
 */
#include "pos/services/printer/printer_local_storage.h"

#include "core/platform/channel_preferences_backend.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "engine/messenger.h"
#include "host/plugins/preferences_plugin.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Has to equal the key PrinterLocalStorage uses, because the tests read and write the list
// directly.
const QString key = QStringLiteral("kestro_local_printers");

// Writes the record by hand, so loading is tested apart from the storage's own writing. is_saved
// is false here, which means a loaded printer reported as saved cannot owe that to its entry.
QString storedPrinter(const QString& id, const QString& name, int columns = 64)
{
    return QString::fromStdString(Json{
        {"id", id.toStdString()},
        {"name", name.toStdString()},
        {"transport", "network"},
        {"ip_address", "10.0.0.9"},
        {"port", 9100},
        {"paper_width_cols", columns},
        {"is_saved", false}}.dump());
}

DiscoveredPrinter printer(const QString& id, const QString& name)
{
    DiscoveredPrinter result;
    result.id = id;
    result.name = name;
    result.ipAddress = QStringLiteral("10.0.0.9");
    return result;
}

// Keeps order and duplicates, so comparing the result checks positions as well as presence.
QStringList idsOf(const QList<DiscoveredPrinter>& printers)
{
    QStringList ids;
    for (const DiscoveredPrinter& saved : printers) {
        ids.append(saved.id);
    }
    return ids;
}

// A text that is no JSON object, and one whose record has a number for its name.
const QString notJson = QStringLiteral("{broken");
const QString wrongKind = QStringLiteral(R"({"id":"x","name":42})");

TEST(PrinterLocalStorage, ABadEntrySparesTheRestAndKeepsItsPlaceAcrossARestart)
{
    test::TempAppFolder folder;
    const QString path = folder.path() + QStringLiteral("/config/preferences.ini");
    Messenger messenger;
    ChannelPreferencesBackend backend(messenger);
    // The two bad entries sit between and after good ones, at index 1 and 3, so a lost or moved
    // entry shows up in the final positions.
    const QStringList stored{storedPrinter("bar", "Bar"), notJson, storedPrinter("kitchen", "Kitchen"), wrongKind};
    {
        // The plugin is declared before the store and so outlives it in each scope. Both are gone
        // at the closing brace; the next scope builds new ones on the same path.
        const PreferencesPlugin plugin(messenger, path);
        const auto preferences = test::await(PreferencesStore::open(backend));
        test::await(preferences->setStringList(key, stored));
    }
    {
        const PreferencesPlugin plugin(messenger, path);
        const auto preferences = test::await(PreferencesStore::open(backend));
        PrinterLocalStorage storage(*preferences);

        EXPECT_EQ(idsOf(storage.loadSavedPrinters()), (QStringList{"bar", "kitchen"}));

        // Saving kitchen replaces index 2, front is appended at index 4, and removing bar drops
        // index 0. The rest move up, leaving notJson, kitchen, wrongKind and front at 0 to 3.
        test::await(storage.savePrinter(printer("kitchen", "Kitchen Pass")));
        test::await(storage.savePrinter(printer("front", "Front")));
        test::await(storage.removePrinter("bar"));
    }

    const PreferencesPlugin plugin(messenger, path);
    const auto reopened = test::await(PreferencesStore::open(backend));
    const QStringList entries = reopened->getStringList(key).value_or(QStringList());
    // Fatal, because the checks below index into the list.
    ASSERT_EQ(entries.size(), 4);
    // Entries that cannot be read are skipped on loading, yet saves and removals write them back
    // unchanged.
    EXPECT_EQ(entries[0], notJson);
    EXPECT_EQ(Json::parse(entries[1].toStdString())["name"], "Kitchen Pass");
    EXPECT_EQ(entries[2], wrongKind);
    EXPECT_EQ(Json::parse(entries[3].toStdString())["id"], "front");
    EXPECT_EQ(idsOf(PrinterLocalStorage(*reopened).loadSavedPrinters()), (QStringList{"kitchen", "front"}));
}

class PrinterLocalStorageTest : public ::testing::Test {
protected:
    void store(const QStringList& entries) { test::await(_preferences->setStringList(key, entries)); }
    QStringList stored() const { return _preferences->getStringList(key).value_or(QStringList()); }

    InMemoryPreferencesBackend _backend;
    // Members are built in the order they are declared: the store needs the backend, and the
    // storage needs the store. Reordering them would use an object before it exists.
    std::unique_ptr<PreferencesStore> _preferences = test::await(PreferencesStore::open(_backend));
    PrinterLocalStorage _storage{*_preferences};
};

TEST_F(PrinterLocalStorageTest, NothingStoredLoadsNothingAndASaveStoresOneEntry)
{
    EXPECT_TRUE(_storage.loadSavedPrinters().isEmpty());

    test::await(_storage.savePrinter(printer("bar", "Bar")));

    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(idsOf(_storage.loadSavedPrinters()), QStringList{"bar"});
}

TEST_F(PrinterLocalStorageTest, EveryPrinterLoadedIsSavedAndOnlineWithItsStoredWidth)
{
    // The widths differ so that a fixed default could not satisfy both checks below: 32 columns
    // load as mm58 and 64 as mm80.
    store({storedPrinter("bar", "Bar", 32), storedPrinter("kitchen", "Kitchen", 64)});

    const QList<DiscoveredPrinter> printers = _storage.loadSavedPrinters();

    ASSERT_EQ(printers.size(), 2);
    for (const DiscoveredPrinter& saved : printers) {
        EXPECT_TRUE(saved.isSaved);
        EXPECT_TRUE(saved.isOnline);
    }
    EXPECT_EQ(printers[0].paperWidth, PrinterPaperWidth::mm58);
    EXPECT_EQ(printers[1].paperWidth, PrinterPaperWidth::mm80);
}

TEST_F(PrinterLocalStorageTest, SavingAKnownIdReplacesItInPlaceAsSavedAndSeenNow)
{
    store({storedPrinter("bar", "Bar"), storedPrinter("kitchen", "Kitchen"), storedPrinter("front", "Front")});
    // One second of slack keeps the comparison true if the stored time drops its milliseconds: a
    // save at 10:00:00.700 read back as 10:00:00 is still later than 09:59:59.700.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    test::await(_storage.savePrinter(printer("kitchen", "Kitchen Pass")));

    const QList<DiscoveredPrinter> printers = _storage.loadSavedPrinters();
    EXPECT_EQ(idsOf(printers), (QStringList{"bar", "kitchen", "front"}));
    EXPECT_EQ(printers[1].name, "Kitchen Pass");
    ASSERT_TRUE(printers[1].lastSeen.has_value());
    EXPECT_GE(*printers[1].lastSeen, before);
    // Reads the raw entry, since loading marks every printer as saved and would hide a false value
    // left in the record.
    EXPECT_EQ(Json::parse(stored()[1].toStdString())["is_saved"], true);
    EXPECT_EQ(printers[0].name, "Bar");
}

TEST_F(PrinterLocalStorageTest, RemovingDropsEveryEntryWithTheIdAndAnUnknownIdChangesNothing)
{
    // Two entries share the id bar. Loading returns both, and a single removal has to take out
    // both.
    store({storedPrinter("bar", "Bar"), storedPrinter("kitchen", "Kitchen"), storedPrinter("bar", "Bar again")});

    test::await(_storage.removePrinter("front"));
    EXPECT_EQ(idsOf(_storage.loadSavedPrinters()), (QStringList{"bar", "kitchen", "bar"}));

    test::await(_storage.removePrinter("bar"));
    EXPECT_EQ(idsOf(_storage.loadSavedPrinters()), QStringList{"kitchen"});
}

} // namespace
