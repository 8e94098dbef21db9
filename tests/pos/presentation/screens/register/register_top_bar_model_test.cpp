/*
 * Feeds hand-built auth, connectivity, shift and outbox values to RegisterTopBarModel::stateFor
 * and compares the texts, badge and flags that come back. The helpers in the unnamed namespace set
 * just the fields that vary and leave the others at their defaults. One loop turns a table row
 * into a RegisterTopBarSources, calls the model once and checks the result. Each row builds its
 * own input, so the order of rows does not matter. A second test pins the width from which
 * RegisterLayout reports a wide layout.
 */
#include "pos/presentation/screens/register/register_top_bar_model.h"

#include "pos/providers/auth_notifier.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/shift_notifier.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Sets the phase and the flag separately, so a row can pair an unfinished or failed reading with
// isOnline false and show that the model looks at the phase too.
ConnectivityStatus linkOf(ConnectivityStatus::Phase phase, bool isOnline)
{
    ConnectivityStatus status;
    status.phase = phase;
    status.isOnline = isOnline;
    return status;
}

const ConnectivityStatus online = linkOf(ConnectivityStatus::Phase::known, true);
const ConnectivityStatus offline = linkOf(ConnectivityStatus::Phase::known, false);
// The flag is false, yet the row that uses this expects PENDING (1) and not OFFLINE (1): a false
// flag means offline only once the phase is known.
const ConnectivityStatus unknown = linkOf(ConnectivityStatus::Phase::loading, false);
const ConnectivityStatus unreadable = linkOf(ConnectivityStatus::Phase::failed, false);

// Both fields are free of each other, since a pending count matters in both states: 3 while
// syncing gives SYNCING (3), 2 while idle and online gives PENDING (2).
OutboxSyncState outboxOf(bool isSyncing, int pendingCount)
{
    OutboxSyncState outbox;
    outbox.isSyncing = isSyncing;
    outbox.pendingCount = pendingCount;
    return outbox;
}

StaffUser staffNamed(const char* name)
{
    StaffUser staff;
    staff.name = QString::fromUtf8(name);
    return staff;
}

// Keeps activeShift and hasActiveShift in step: both are set for an id, and neither for
// std::nullopt, which the table expects to read as Till Closed.
ShiftState shiftWithId(std::optional<qint64> id)
{
    ShiftState shift;
    if (id) {
        ShiftSummary summary;
        summary.id = *id;
        shift.activeShift = summary;
        shift.hasActiveShift = true;
    }
    return shift;
}

} // namespace

// One table for what the top bar reads: the sync badge's rows, the staff
// name's fallbacks, the terminal label's fallbacks, the till, the unpaid
// orders and the layout either side of its breakpoint.
TEST(RegisterTopBarModel, ShowsWhatItsSourcesHold)
{
    // Rows are filled by position, so a field added or moved here must be added or moved in each
    // row. Fields up to unpaid are input; those from badge on are the expected output.
    struct Case {
        const char* name;
        OutboxSyncState outbox;
        ConnectivityStatus link;
        // std::nullopt means no session at all. With both names given, the session wins: Bilal
        // over Hina in the first row. With only a selection the bar shows Hina, and with neither
        // it shows Cashier.
        std::optional<const char*> sessionStaff;
        std::optional<const char*> selectedStaff;
        const char* terminalName;
        const char* terminalId;
        std::optional<qint64> shiftId;
        // The rows use 0, 1 and 2, which covers both sides of the threshold checked at the end of
        // the loop.
        int unpaid;
        SyncBadge badge;
        const char* staffName;
        const char* subtitle;
        const char* till;
    };
    // The first row is offline with 3 pending and still expects SYNCING (3), so a running sync
    // outranks the link. The later rows are idle, and there the link and the count pick the badge
    // together.
    const Case cases[] = {
        {"syncing whatever the link",
         outboxOf(true, 3),
         offline,
         "Bilal",
         "Hina",
         "Front",
         "T-9",
         41,
         2,
         {"SYNCING (3)", "sync", KestroBadgeVariant::primary},
         "Bilal",
         "Front • demo.kestro.test",
         "Till #41"},
        {"nothing pending online",
         outboxOf(false, 0),
         online,
         std::nullopt,
         "Hina",
         "",
         "T-9",
         std::nullopt,
         0,
         {"ONLINE", "cloud_done", KestroBadgeVariant::success},
         "Hina",
         "Terminal #T-9 • demo.kestro.test",
         "Till Closed"},
        {"nothing pending offline",
         outboxOf(false, 0),
         offline,
         std::nullopt,
         std::nullopt,
         "",
         "",
         std::nullopt,
         0,
         {"OFFLINE", "cloud_off", KestroBadgeVariant::warning},
         "Cashier",
         "Terminal #TERM-01 • demo.kestro.test",
         "Till Closed"},
        {"pending online",
         outboxOf(false, 2),
         online,
         "Bilal",
         std::nullopt,
         "",
         "T-9",
         7,
         1,
         {"PENDING (2)", "cloud_upload", KestroBadgeVariant::warning},
         "Bilal",
         "Terminal #T-9 • demo.kestro.test",
         "Till #7"},
        {"pending offline",
         outboxOf(false, 2),
         offline,
         "Bilal",
         std::nullopt,
         "",
         "T-9",
         7,
         1,
         {"OFFLINE (2)", "cloud_off", KestroBadgeVariant::warning},
         "Bilal",
         "Terminal #T-9 • demo.kestro.test",
         "Till #7"},
        {"a link not yet known counts as online",
         outboxOf(false, 1),
         unknown,
         "Bilal",
         std::nullopt,
         "",
         "T-9",
         7,
         0,
         {"PENDING (1)", "cloud_upload", KestroBadgeVariant::warning},
         "Bilal",
         "Terminal #T-9 • demo.kestro.test",
         "Till #7"},
        {"an unreadable link counts as online",
         outboxOf(false, 0),
         unreadable,
         "Bilal",
         std::nullopt,
         "",
         "T-9",
         7,
         0,
         {"ONLINE", "cloud_done", KestroBadgeVariant::success},
         "Bilal",
         "Terminal #T-9 • demo.kestro.test",
         "Till #7"},
    };
    for (const Case& testCase : cases) {
        // Adds the row's name to a failure message; the EXPECT checks do not stop the loop, so
        // several rows can fail in one run.
        SCOPED_TRACE(testCase.name);
        AuthState auth;
        if (testCase.sessionStaff) {
            StaffSession session;
            session.staff = staffNamed(*testCase.sessionStaff);
            auth.session = session;
        }
        // Not an else branch: a row may hold a session and a selection at once, which is what
        // tests their precedence.
        if (testCase.selectedStaff) {
            auth.selectedStaff = staffNamed(*testCase.selectedStaff);
        }
        const ShiftState shift = shiftWithId(testCase.shiftId);
        const RegisterTopBarSources sources{auth,
                                            QString::fromUtf8(testCase.terminalName),
                                            QString::fromUtf8(testCase.terminalId),
                                            QStringLiteral("demo.kestro.test"),
                                            shift,
                                            testCase.unpaid,
                                            testCase.outbox,
                                            testCase.link};

        // The second argument stays false for each row, so differences between results come from
        // the sources alone.
        const RegisterTopBarState state = RegisterTopBarModel::stateFor(sources, false);

        EXPECT_EQ(state.syncBadge, testCase.badge);
        EXPECT_EQ(state.staffName, QString::fromUtf8(testCase.staffName));
        EXPECT_EQ(state.subtitle, QString::fromUtf8(testCase.subtitle));
        EXPECT_EQ(state.tillText, QString::fromUtf8(testCase.till));
        // Derived from the input instead of a column of its own: a row with a shift id must report
        // an open till.
        EXPECT_EQ(state.isTillOpen, testCase.shiftId.has_value());
        EXPECT_EQ(state.hasUnpaidOrders, testCase.unpaid >= 1);
    }
}

// The breakpoint is inclusive: 899 is still narrow and 900 is already wide.
TEST(RegisterTopBarModel, TheTicketSitsBesideTheCatalogueFrom900Wide)
{
    EXPECT_FALSE(RegisterLayout::forWidth(899).isWide);
    EXPECT_TRUE(RegisterLayout::forWidth(900).isWide);
    EXPECT_TRUE(RegisterLayout::forWidth(1280).isWide);
}
