/*
 * Exercises the printer failure dialog's controller with no widget and no socket. The fixture
 * hands it a retry action and a backup action that both answer with a preset result one second
 * later on a manual clock. A test can therefore start an action, look at the state while it is
 * pending, move the clock and then await the task. The backup action also records the id it was
 * given, which shows whether a reroute reached a printer and which one.
 */
#include "pos/presentation/components/printer_failure_dialog_controller.h"

#include "support/await.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

DiscoveredPrinter printer(const QString& id, const QString& name, PrinterTransportType transport)
{
    DiscoveredPrinter result;
    result.id = id;
    result.name = name;
    result.transport = transport;
    result.ipAddress = transport == PrinterTransportType::usb ? QStringLiteral("POS-58") : QStringLiteral("10.0.0.7");
    result.port = transport == PrinterTransportType::usb ? 0 : 9100;
    return result;
}

const DiscoveredPrinter counter = printer("11", "Counter", PrinterTransportType::network);
const DiscoveredPrinter pass = printer("12", "Pass", PrinterTransportType::network);
const DiscoveredPrinter patio = printer("usb_POS-58", "Patio", PrinterTransportType::usb);

// Fills in the printer, the bytes and the job title, so the dialog has every text to show. Tests
// of the default texts call failure() directly and leave these out.
PrintDispatchResult failedOn(const DiscoveredPrinter& target)
{
    return PrintDispatchResult::failure("Connection timed out.", PrinterRoleSlot::cashier, target, QByteArray("x"),
                                        QStringLiteral("Customer Receipt (INV-1001)"));
}

// The result an action yields once the clock has moved a second on.
QCoro::Task<PrintDispatchResult> later(const test::ManualClock& clock, PrintDispatchResult result)
{
    // The task stays suspended here until the test advances the clock. The clock is held by
    // reference and must outlive the task, while the result is copied into the coroutine.
    co_await clock.sleep(1s);
    co_return result;
}

class PrinterFailureDialogControllerTest : public ::testing::Test {
protected:
    // Every action answers `outcome` a second after it is asked.
    PrinterFailureDialogController controller(QList<DiscoveredPrinter> available, PrintDispatchResult failed,
                                              PrintDispatchResult outcome)
    {
        // Both lambdas capture the fixture, so the controller must not outlive it. The braced
        // return builds the controller in the caller's variable, without a copy or move.
        return {std::move(available), std::move(failed), [this, outcome] { return later(_clock, outcome); },
                [this, outcome](DiscoveredPrinter chosen) {
                    // Recorded when the action is called, before its one-second wait, so even a
                    // reroute that never finished would leave its id here.
                    _chosen.append(chosen.id);
                    return later(_clock, outcome);
                }};
    }

    test::ManualClock _clock{QDateTime(QDate(2025, 3, 9), QTime(10, 5))};
    QStringList _chosen;
};

TEST_F(PrinterFailureDialogControllerTest, NamesTheJobAndPrinterAndOffersTheOthersAsBackups)
{
    const auto dialog = controller({counter, pass, patio}, failedOn(counter), failedOn(counter));

    EXPECT_EQ(dialog.jobTitle(), QStringLiteral("Customer Receipt (INV-1001)"));
    EXPECT_EQ(dialog.printerName(), QStringLiteral("Counter"));
    EXPECT_EQ(dialog.transportLabel(), QStringLiteral("Wi-Fi / Ethernet"));
    EXPECT_EQ(dialog.addressLine(), QStringLiteral("Address: 10.0.0.7:9100 (80mm (64 Columns))"));
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Connection timed out."));
    // Three printers minus the failed counter leave pass at index 0 and patio at index 1. The
    // assert guards the index below, and the first candidate is the one preselected.
    ASSERT_EQ(dialog.backupCandidates().size(), 2);
    EXPECT_EQ(PrinterFailureDialogController::candidateText(dialog.backupCandidates()[1]),
              QStringLiteral("Patio (POS-58)"));
    EXPECT_EQ(dialog.state().selectedBackup->id, pass.id);
    EXPECT_TRUE(dialog.canSendToBackup());
}

TEST_F(PrinterFailureDialogControllerTest, AResultWithoutPrinterOrTextsFallsBackToItsDefaults)
{
    const PrintDispatchResult bare = PrintDispatchResult::failure({}, PrinterRoleSlot::kitchen);
    const auto alone = controller({counter}, failedOn(counter), bare);
    const auto unnamed = controller(
        {counter, pass}, PrintDispatchResult::failure(QStringLiteral("down"), PrinterRoleSlot::kitchen), bare);

    // The only printer is the one that failed, so 1 - 1 leaves no backup.
    EXPECT_TRUE(alone.backupCandidates().isEmpty());
    EXPECT_FALSE(alone.canSendToBackup());
    EXPECT_EQ(unnamed.jobTitle(), QStringLiteral("Thermal Print Job"));
    EXPECT_EQ(unnamed.printerName(), QStringLiteral("Target Printer"));
    EXPECT_FALSE(unnamed.transportLabel().has_value());
    EXPECT_FALSE(unnamed.addressLine().has_value());
    // The result names no printer, so none is taken out of the list and both remain.
    EXPECT_EQ(unnamed.backupCandidates().size(), 2);
}

TEST_F(PrinterFailureDialogControllerTest, WhileARetryRunsNothingElseReacts)
{
    auto dialog = controller({counter, pass}, failedOn(counter), failedOn(counter));

    // The retry must already be marked as running when this call returns, because the three calls
    // after it are meant to meet a busy controller.
    auto retrying = dialog.retry();
    dialog.dismiss();
    auto rerouting = dialog.sendToBackup();
    dialog.selectBackup(0);

    EXPECT_TRUE(dialog.state().isRetrying);
    EXPECT_FALSE(dialog.state().isRerouting);
    EXPECT_EQ(dialog.retryLabel(), QStringLiteral("Retrying..."));
    // A dismiss that got through would have set the outcome to false.
    EXPECT_FALSE(dialog.state().outcome.has_value());
    _clock.advance(1s);
    test::await(std::move(retrying));
    test::await(std::move(rerouting));
    EXPECT_TRUE(_chosen.isEmpty());
    EXPECT_FALSE(dialog.state().isRetrying);
    EXPECT_EQ(dialog.retryLabel(), QStringLiteral("Retry Print"));
}

// How a retry or a reroute ends.
struct ResendCase {
    // Becomes part of the GoogleTest name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool isReroute;
    bool isSuccess;
    // The text a failing action answers with. Empty on a failing row means a result without text,
    // where the controller supplies its own.
    std::optional<QString> error;
    std::optional<bool> outcome;
    QString shownError;
};

class Resending : public PrinterFailureDialogControllerTest, public ::testing::WithParamInterface<ResendCase> { };

TEST_P(Resending, ClosesWithYesOnSuccessAndShowsTheNewErrorOtherwise)
{
    const ResendCase& resend = GetParam();
    const PrintDispatchResult outcome = resend.isSuccess
        ? PrintDispatchResult::success("Customer Receipt (INV-1001)", pass, "x", PrinterRoleSlot::cashier)
        : PrintDispatchResult::failure(resend.error.value_or(QString()), PrinterRoleSlot::cashier);
    const PrintDispatchResult withoutText = PrintDispatchResult::failure({}, PrinterRoleSlot::cashier);
    auto dialog =
        controller({counter, pass}, failedOn(counter), resend.error || resend.isSuccess ? outcome : withoutText);

    auto running = resend.isReroute ? dialog.sendToBackup() : dialog.retry();
    _clock.advance(1s);
    test::await(std::move(running));

    // An empty optional equals only another empty one, so the failing rows also prove that the
    // dialog was not closed.
    EXPECT_EQ(dialog.state().outcome, resend.outcome);
    // After a success the text of the first failure is still there, since only a failed resend
    // replaces it.
    EXPECT_EQ(dialog.errorText(), resend.shownError);
    EXPECT_FALSE(dialog.isBusy());
    EXPECT_EQ(_chosen, resend.isReroute ? QStringList{pass.id} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Resending,
    ::testing::Values(
        ResendCase{"retryPrinted", false, true, std::nullopt, true, "Connection timed out."},
        ResendCase{"reroutePrinted", true, true, std::nullopt, true, "Connection timed out."},
        ResendCase{"retryFailed", false, false, QStringLiteral("Still off."), std::nullopt, "Still off."},
        ResendCase{"retryFailedSilently", false, false, std::nullopt, std::nullopt, "Retry attempt failed."},
        ResendCase{"rerouteFailedSilently", true, false, std::nullopt, std::nullopt, "Backup print failed."}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
