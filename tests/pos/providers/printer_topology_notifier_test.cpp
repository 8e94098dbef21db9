/*
 * Checks how a terminal keeps its printers and printer roles across failed requests, lost
 * connections and restarts. Most tests load the topology, change a role or a printer, script or
 * cut off the back end, and then look at the state, the stored preferences and the requests sent.
 * Roles the back end could not take are marked as unsynced and sent again by the next load after a
 * restart. Two tests need no back end: the number a printer is known by, and the merging of branch
 * and local printers. The cache tests call the repository directly, without the notifier.
 */
#include "pos/providers/printer_topology_notifier.h"

#include "core/storage/preferences_store.h"
#include "dev_backend/backend_server.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"
#include "pos/services/printer/dispatch/printing_fixture.h"
#include "pos/services/printer/models/printer_number.h"
#include "pos/services/printer/printer_repository.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

const QString unsyncedKey = QStringLiteral("kestro_cached_terminal_printer_config_unsynced_1");
const QString configPath = QStringLiteral("/printers/terminal-config");

// The message is part of the expected error texts, for example "Failed to save configuration:
// Terminal config rejected.", so changing it here breaks those checks. The reply serves for other
// paths than the configuration too.
test::ScriptedReply status(int code)
{
    return {code, Json{{"success", false}, {"message", "Terminal config rejected."}}};
}

// A printer saved on this terminal, never registered: its id is its address.
DiscoveredPrinter patioPrinter()
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("192.168.1.60:9100");
    printer.name = QStringLiteral("Patio");
    printer.ipAddress = QStringLiteral("192.168.1.60");
    printer.port = 9100;
    return printer;
}

class PrinterTopologyNotifierTest : public test::PrintingFixture {
protected:
    PrinterTopologyNotifier& topology() { return read(printerTopologyProvider); }
    // A missing key counts as not marked, so it makes no difference whether the mark is removed or
    // set to false.
    bool isMarkedUnsynced() { return preferences().getBool(unsyncedKey).value_or(false); }
};

// Each step outranks the one before it: the address gives a hash, "42" gives 42, and the server id
// 7 wins although the id still reads "42". The hash must stay the same between runs, because a
// saved role refers to an unregistered printer by this number.
TEST(PrinterNumber, IsTheServerIdElseTheIdAsANumberElseAStableHash)
{
    DiscoveredPrinter printer = patioPrinter();
    EXPECT_EQ(PrinterNumber::of(printer), 733963373); // FNV-1a of the id's bytes, to 31 bits
    printer.id = QStringLiteral("42");
    EXPECT_EQ(PrinterNumber::of(printer), 42);
    printer.serverId = 7;
    EXPECT_EQ(PrinterNumber::of(printer), 7);
}

TEST(PrinterTopologyState, ListsEachPrinterOnceAndLendsItsServerId)
{
    DiscoveredPrinter branch = test::PrintingFixture::branchPrinter(11, "Counter", 9101);
    DiscoveredPrinter unnumbered = patioPrinter();
    unnumbered.name = QStringLiteral("Patio (branch)");
    PrinterTopologyState state;
    state.topology = PrinterTopologyResponse{{branch, unnumbered}, {}, {}};
    DiscoveredPrinter sameAddress = branch;
    // Same address and port as the branch's Counter, but another id and no server id: it has to be
    // recognised by where it is and left out.
    sameAddress.id = QStringLiteral("127.0.0.1:9101");
    sameAddress.serverId.reset();
    DiscoveredPrinter numbered = patioPrinter();
    // The branch knows this printer without a server id and the local copy has one, so the
    // branch's entry stays and borrows the 31.
    numbered.serverId = 31;
    DiscoveredPrinter ownOnly = patioPrinter();
    ownOnly.id = QStringLiteral("usb_Generic_POS-58");
    ownOnly.transport = PrinterTransportType::usb;
    ownOnly.ipAddress = QStringLiteral("usb://Generic/POS-58");
    // The same host on another port is a different printer and must stay in the list.
    DiscoveredPrinter otherPort = sameAddress;
    otherPort.id = QStringLiteral("127.0.0.1:9105");
    otherPort.port = 9105;
    // Two branch printers and four local ones make six; the two matches fall away and leave four,
    // the branch's first and then the remaining local ones in their order.
    state.localSavedPrinters = {sameAddress, numbered, ownOnly, otherPort};

    const QList<DiscoveredPrinter> available = state.availablePrinters();

    ASSERT_EQ(available.size(), 4);
    EXPECT_EQ(available[0].name, QStringLiteral("Counter"));
    EXPECT_EQ(available[1].name, QStringLiteral("Patio (branch)"));
    EXPECT_EQ(available[1].serverId, 31);
    EXPECT_EQ(available[2].id, QStringLiteral("usb_Generic_POS-58"));
    EXPECT_EQ(available[3].id, QStringLiteral("127.0.0.1:9105"));
}

// How the back end answers a save of the roles, and what the terminal makes of it.
struct SaveCase {
    const char* name;
    std::optional<int> replyStatus; // none: the back end is out of reach
    // Also true when the roles were kept on this terminal only.
    bool isSaved;
    // Expected as the status message when isSaved is true, otherwise as the error message.
    QString message;
    bool isMarked;
};

class SavingRoles : public PrinterTopologyNotifierTest, public ::testing::WithParamInterface<SaveCase> { };

TEST_P(SavingRoles, AnswersByWhatTheBackEndSaid)
{
    const SaveCase& save = GetParam();
    // Loaded while the back end still answers, so that only the save meets the failure set up
    // below.
    loadedTopology();
    topology().setCashierPrinter(12);
    // A 200 needs no scripting, since the back end accepts the save by itself.
    if (!save.replyStatus) {
        disconnectBackend();
    } else if (*save.replyStatus != 200) {
        _backend.queueReply(QStringLiteral("POST"), configPath, status(*save.replyStatus));
    }

    const bool isSaved = test::await(topology().saveRoleConfiguration());

    EXPECT_EQ(isSaved, save.isSaved);
    const PrinterTopologyState& state = topology().state();
    EXPECT_EQ(save.isSaved ? state.statusMessage : state.errorMessage, save.message);
    EXPECT_FALSE(state.isSaving);
    EXPECT_EQ(isMarkedUnsynced(), save.isMarked);
    // Holds in all four cases, the refused one included: the chosen printer is in the local
    // configuration even when the save reports failure.
    EXPECT_EQ(read(printerRepositoryProvider).getLocalTerminalConfig(1).cashierPrinterId, 12);
}

// A 503 and an unreachable back end are treated alike: saved locally and marked for sending again.
// A 422 is an answer about the content, so it is reported as an error and leaves no mark.
INSTANTIATE_TEST_SUITE_P(
    Replies, SavingRoles,
    ::testing::Values(
        SaveCase{"accepted", 200, true, "Terminal printer roles saved successfully.", false},
        SaveCase{"serverError", 503, true, "Terminal printer roles saved locally (offline).", true},
        SaveCase{"unreachable", std::nullopt, true, "Terminal printer roles saved locally (offline).", true},
        SaveCase{"refused", 422, false, "Failed to save configuration: Terminal config rejected.", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// What the back end answers when the roles saved offline are sent again.
struct ResendCase {
    const char* name;
    int replyStatus;
    bool isStillMarked;
};

class ResendingRoles : public PrinterTopologyNotifierTest, public ::testing::WithParamInterface<ResendCase> { };

TEST_P(ResendingRoles, RolesSavedOfflineAreInForceAfterARestartAndSentAgain)
{
    loadedTopology();
    topology().setCashierPrinter(13);
    topology().setStationPrinter(2, 11);
    _backend.queueReply(QStringLiteral("POST"), configPath, status(503));
    ASSERT_TRUE(test::await(topology().saveRoleConfiguration()));
    // The 503 above is used up by the first save, so this reply is the one that meets the resend
    // after the restart.
    if (GetParam().replyStatus != 200) {
        _backend.queueReply(QStringLiteral("POST"), configPath, status(GetParam().replyStatus));
    }
    restart();
    // Empties the log, so that the single POST counted below is the resend and not the first save.
    takeRequestLog();

    const PrinterTopologyState state = loadedTopology();

    EXPECT_EQ(state.activeConfig.cashierPrinterId, 13);
    // Only station 2 was changed, from its earlier printer to 11; station 1 keeps its 12, so the
    // resend must not lose roles nobody touched.
    EXPECT_EQ(state.activeConfig.stationPrinters, (StationPrinterList{{"station_1", 12}, {"station_2", 11}}));
    const QList<test::RecordedRequest> posted = _backend.requestsTo(QStringLiteral("POST"), configPath);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].json().at("cashier_printer_id"), 13);
    // The mark goes once the back end has given a verdict, be it 200 or 422, and stays after a 503
    // so that a later load can try again. The roles checked above are in force either way.
    EXPECT_EQ(isMarkedUnsynced(), GetParam().isStillMarked);
}

INSTANTIATE_TEST_SUITE_P(Replies, ResendingRoles,
                         ::testing::Values(ResendCase{"accepted", 200, false}, ResendCase{"refused", 422, false},
                                           ResendCase{"serverError", 503, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Saved with the back end up, the roles are in force after a start with the
// back end away: the cached topology carries them, not those of its fetch.
TEST_F(PrinterTopologyNotifierTest, RolesSavedOnlineAreInForceAfterARestartWithTheBackEndAway)
{
    test::CapturePrinter hotKitchen;
    test::CapturePrinter drinksBar;
    // The ports are moved before the topology is first loaded, so that it, and later its cached
    // copy, points at the two listening printers.
    _backend.server().moveSeedPrinter(9102, hotKitchen.port());
    _backend.server().moveSeedPrinter(9103, drinksBar.port());
    loadedTopology();
    topology().setStationPrinter(2, 12); // the drinks station moves to the hot kitchen's printer
    ASSERT_TRUE(test::await(topology().saveRoleConfiguration()));
    // No mark means nothing waits to be sent again, which sets this test apart from the offline
    // saves above.
    ASSERT_FALSE(isMarkedUnsynced());

    restart();
    // Has to come before the back end is cut off; the routing of the docket below relies on this
    // catalog.
    test::await(read(catalogProvider).loadCatalog()); // which station makes what
    disconnectBackend();
    const PrinterTopologyState state = loadedTopology();

    EXPECT_EQ(state.errorMessage, std::nullopt);
    EXPECT_EQ(state.activeConfig.stationPrinters, (StationPrinterList{{"station_1", 12}, {"station_2", 12}}));
    CartItem lemonade;
    lemonade.lineId = QStringLiteral("lemonade");
    lemonade.name = QStringLiteral("Mint Lemonade");
    lemonade.orderBatchId = 1;
    FireBatchResult round;
    round.orderNumber = QStringLiteral("INV-1001");
    round.items = {lemonade};
    const PrintDispatchResult printed =
        test::await(read(printerOrderDispatcherProvider).print(KitchenFirePrintJob{round, QStringLiteral("T4")}));
    EXPECT_TRUE(printed.isSuccess());
    // Station 2 now points at printer 12, so the lemonade must come out at the hot kitchen. The
    // docket prints its name in capitals, hence "MINT LEMONADE".
    const QList<QByteArray> dockets = jobsOf(hotKitchen, 1);
    ASSERT_EQ(dockets.size(), 1);
    EXPECT_TRUE(dockets.front().contains("MINT LEMONADE"));
    // The printer that served the drinks before must stay silent; a job here would mean the old
    // role was still in force.
    EXPECT_TRUE(drinksBar.jobs().isEmpty());
}

TEST_F(PrinterTopologyNotifierTest, APrinterRegisteredOfflineIsCashierByItsNumberAfterARestart)
{
    disconnectBackend();
    loadedTopology();

    const DiscoveredPrinter saved = test::await(topology().registerDiscoveredPrinter(patioPrinter()));
    topology().setCashierPrinter(733963373);
    ASSERT_TRUE(test::await(topology().saveRoleConfiguration()));

    EXPECT_FALSE(saved.serverId.has_value());
    // The back end is back before the restart, so the load succeeds, and the printer that was only
    // registered offline must still be found by its number.
    reconnectBackend();
    restart();
    const std::optional<DiscoveredPrinter> cashier = loadedTopology().selectedCashierPrinter();
    ASSERT_TRUE(cashier.has_value());
    EXPECT_EQ(cashier->id, QStringLiteral("192.168.1.60:9100"));
}

TEST_F(PrinterTopologyNotifierTest, SharingAPrinterRegisteredOfflineRegistersIt)
{
    disconnectBackend();
    loadedTopology();
    const DiscoveredPrinter saved = test::await(topology().registerDiscoveredPrinter(patioPrinter()));
    EXPECT_EQ(topology().state().statusMessage, QStringLiteral("Printer \"Patio\" saved locally (offline)."));
    reconnectBackend();
    // Drops the requests made so far, so that the log read below holds only those of the sharing.
    takeRequestLog();

    test::await(topology().toggleUsbPrinterSharing(saved, true));

    const QStringList log = takeRequestLog();
    // Without a server id there is nothing to update under /printers/<id>, so the printer has to
    // be created with a POST, and no PUT may be sent.
    EXPECT_TRUE(log.contains(QStringLiteral("POST /printers")));
    EXPECT_FALSE(log.filter(QStringLiteral("PUT ")).size() > 0) << log.join(", ").toStdString();
    EXPECT_EQ(topology().state().statusMessage, QStringLiteral("USB printer is now shared with other registers."));
}

TEST_F(PrinterTopologyNotifierTest, AFailedStepClearsTheBusyFlagAndSaysWhy)
{
    loadedTopology();
    DiscoveredPrinter registered = patioPrinter();
    // With a server id the sharing goes out as a PUT to /printers/14, the counterpart of the POST
    // in the test before.
    registered.serverId = 14;
    _backend.queueReply(QStringLiteral("PUT"), QStringLiteral("/printers/14"), status(500));

    test::await(topology().toggleUsbPrinterSharing(registered, false));

    EXPECT_FALSE(topology().state().isSaving);
    EXPECT_EQ(topology().state().errorMessage,
              QStringLiteral("Could not update printer sharing: Terminal config rejected."));
}

// What the cache holds, per key, when the back end is out of reach.
struct CacheCase {
    const char* name;
    qint64 locationId;
    std::optional<QString> locationEntry; // under "<key>_<location>"
    std::optional<QString> bareEntry;
    std::optional<QString> expectedPrinter; // none: the fetch's failure is raised
};

class TopologyCache : public test::PrintingFixture, public ::testing::WithParamInterface<CacheCase> { };

// The least the cache tests need: a list with one printer, whose name tells which entry was read.
// The extra pair of braces makes the value an array holding one object.
QString cachedTopology(const QString& printerName)
{
    return QString::fromStdString(
        Json{{"available_printers", {{{"id", 11}, {"name", printerName.toStdString()}}}}}.dump());
}

TEST_P(TopologyCache, FallsBackPerLocationThenToTheBareKey)
{
    const CacheCase& cache = GetParam();
    const QString key = QStringLiteral("kestro_cached_printer_topology");
    if (cache.locationEntry) {
        // The entry is stored under location 3 whatever location the case asks for; the case with
        // location 0 thereby shows that it is passed over.
        test::await(preferences().setString(key + QStringLiteral("_3"), *cache.locationEntry));
    }
    if (cache.bareEntry) {
        test::await(preferences().setString(key, *cache.bareEntry));
    }
    disconnectBackend();
    PrinterRepository& repository = read(printerRepositoryProvider);

    // No usable cache, so the error of the failed fetch must reach the caller instead of an empty
    // topology.
    if (!cache.expectedPrinter) {
        EXPECT_ANY_THROW(test::await(repository.getTopology(cache.locationId, 1)));
        return;
    }
    const PrinterTopologyResponse topology = test::await(repository.getTopology(cache.locationId, 1));
    ASSERT_EQ(topology.availablePrinters.size(), 1);
    EXPECT_EQ(topology.availablePrinters[0].name, *cache.expectedPrinter);
}

// Only an absent entry of the location leads on to the bare key. One that is present but
// unreadable, such as "{broken", raises although a good bare entry exists. Location 0 has no key
// of its own and goes straight to the bare one.
INSTANTIATE_TEST_SUITE_P(
    Entries, TopologyCache,
    ::testing::Values(
        CacheCase{"ownKeyFirst", 3, cachedTopology("Location"), cachedTopology("Bare"), "Location"},
        CacheCase{"bareKeyWhenOwnIsAbsent", 3, std::nullopt, cachedTopology("Bare"), "Bare"},
        CacheCase{"emptyOwnKeyRaises", 3, QString(), cachedTopology("Bare"), std::nullopt},
        CacheCase{"locationZeroUsesTheBareKey", 0, cachedTopology("Location"), cachedTopology("Bare"), "Bare"},
        CacheCase{"nothingCachedRaises", 3, std::nullopt, std::nullopt, std::nullopt},
        CacheCase{"unreadableCacheRaises", 3, QStringLiteral("{broken"), cachedTopology("Bare"), std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PrinterTopologyNotifierTest, WithoutTopologyOrCacheItSaysItIsOffline)
{
    disconnectBackend();

    // No load has succeeded before, so there is no cached topology to use. The notifier still has
    // to finish loading and explain itself in the error message instead of letting the failure
    // escape.
    const PrinterTopologyState state = loadedTopology();

    EXPECT_EQ(state.errorMessage, QStringLiteral("Operating offline: loaded local printer configuration."));
    EXPECT_FALSE(state.isLoading);
    EXPECT_FALSE(state.selectedCashierPrinter().has_value());
}

} // namespace
