/*
 * Takes a receipt through the dispatcher to loopback printers that refuse or stall, so that the
 * failure dialog opens on a real navigator, and then taps its buttons. The fixture sets up the
 * presenter, the shown screen and the printer topology before a test prints. Retry and backup are
 * judged by comparing the bytes a capture printer receives with those kept in the failed result.
 * The last two tests build the dialog directly, with empty actions, and look only at its widgets.
 */
#include "pos/presentation/components/printer_failure_dialog.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/theme/app_icons.h"
#include "pos/presentation/components/error_box.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"
#include "pos/services/printer/dispatch/printing_fixture.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/loopback.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// What a printer receives ahead of the job itself. It is not part of rawBytes(), so each expected
// capture is this prefix plus those bytes.
const QByteArray wake("\x18\x1b\x40", 3);
// Expected both for a port that refuses and for a printer that stalls. The 2.5s is fixed text: the
// stall test sets its own deadline and still expects it.
const QString timedOut =
    QStringLiteral("Connection timed out after 2.5s. Ensure printer is powered on and connected to 127.0.0.1.");

// Points the cashier slot at a printer by id. The id need not exist in the topology, which is how
// a test gets a receipt with no printer configured.
Json cashierRole(qint64 cashierId)
{
    return Json{{"cashier_printer_id", cashierId}, {"kitchen_routing_mode", "single"}};
}

CheckoutResult cashSale()
{
    CheckoutResult result;
    result.orderId = 1001;
    result.orderNumber = QStringLiteral("INV-1001");
    result.paymentMethod = QStringLiteral("cash");
    result.total = 1200;
    return result;
}

// The failure dialog as a cashier meets it: a receipt printed from a screen
// shown offscreen, whose printer does not answer.
class PrinterFailureDialogTest : public test::PrintingFixture {
protected:
    PrinterFailureDialogTest()
    {
        // Has to be in place before a receipt is printed, as this presenter is what opens the
        // dialog.
        container().overrideWith(printerFailurePresenterProvider,
                                 [](ProviderContainer&) { return std::make_unique<PrinterFailureDialogPresenter>(); });
        _navigator.resize(1024, 768);
        _navigator.push(new PageRoute(_screen));
        _navigator.show();
        // The cashier's printer, 11, sits on the refusing port and 12 on a live capture printer,
        // so a receipt fails by default and has exactly one backup.
        serveTopology({branchPrinter(11, "Counter", _deadPort), branchPrinter(12, "Pass", _backup.port())},
                      Json::array(), cashierRole(11));
    }

    // With the default id the topology served last stays in force, so a test can serve its own
    // first. Another id, such as 99, replaces it with one that holds only printer 11, leaving the
    // cashier slot without a match.
    PrintDispatchResult printReceipt(QObject* context, qint64 cashierId = 11)
    {
        if (cashierId != 11) {
            serveTopology({branchPrinter(11, "Counter", _deadPort)}, Json::array(), cashierRole(cashierId));
        }
        auto& dispatcher = read(printerOrderDispatcherProvider);
        return test::await(dispatcher.print(CheckoutPrintJob{cashSale(), PrintOrderType::receipt}, context));
    }

    // Searches afresh on each call and returns null while no dialog is open, so tests assert on it
    // before using it.
    PrinterFailureDialog* dialog() { return _navigator.findChild<PrinterFailureDialog*>("printerFailureDialog"); }

    // Taps the button, then waits until the dialog closes or the resend has failed.
    void tap(const char* button)
    {
        PrinterFailureDialog* open = dialog();
        // Taken before the click, because a successful resend closes the dialog and dialog() may
        // then find nothing.
        PrinterFailureDialogController& controller = open->controller();
        open->findChild<KestroAsyncButton*>(button)->click();
        // The click must make the controller busy at once, or the wait below would end before the
        // resend had begun. A failed assert leaves only this helper, not the calling test.
        ASSERT_TRUE(controller.isBusy());
        test::waitUntil(&controller, &NotifierBase::changed, [&controller] { return !controller.isBusy(); });
        // True after a printed resend, empty after a failed one.
        _outcome = controller.state().outcome;
    }

    test::RefusingPort _deadPrinter;
    // Initialised from _deadPrinter, so it must stay declared after it. Keeping the number lets a
    // test reopen the same port once the refusing one is released.
    const quint16 _deadPort = _deadPrinter.port();
    test::CapturePrinter _backup;
    Navigator _navigator;
    QWidget* _screen = new QWidget;
    std::optional<bool> _outcome;
};

TEST_F(PrinterFailureDialogTest, AFailedReceiptOpensTheDialogAndRetryPrintsTheSameBytes)
{
    QElapsedTimer elapsed;
    elapsed.start();

    const PrintDispatchResult failed = printReceipt(_screen);

    // Bounds the whole print, from dispatch to the failed result, so a cashier is not left
    // waiting.
    EXPECT_LT(elapsed.elapsed(), 4000);
    EXPECT_EQ(failed.error(), timedOut);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->findChild<ErrorBox*>("printerFailureError")->message(), timedOut);
    EXPECT_EQ(dialog()->findChild<QLabel*>("printerFailureJobTitle")->text(),
              QStringLiteral("Customer Receipt (INV-1001)"));

    // The port must be free before the revived printer can listen on it. As the number is
    // unchanged, the retry reaches it without a new topology.
    _deadPrinter.release();
    test::CapturePrinter revived(QHostAddress(QHostAddress::LocalHost), _deadPort);
    tap("printerFailureRetryButton");

    EXPECT_EQ(jobsOf(revived, 1), QList<QByteArray>{wake + *failed.rawBytes()});
    EXPECT_EQ(_outcome, true);
    // Only the screen's own route is left, so the dialog's route has been popped.
    EXPECT_EQ(_navigator.depth(), 1);
}

TEST_F(PrinterFailureDialogTest, SendToBackupPrintsTheSameBytesOnTheChosenPrinter)
{
    const PrintDispatchResult failed = printReceipt(_screen);
    ASSERT_NE(dialog(), nullptr);
    // Nothing is picked by hand in this test: the single backup is already selected, shown as name
    // and address.
    EXPECT_EQ(dialog()->findChild<QComboBox*>("printerFailureBackupPicker")->currentText(),
              QStringLiteral("Pass (127.0.0.1)"));

    tap("printerFailureSendToBackupButton");

    EXPECT_EQ(jobsOf(_backup, 1), QList<QByteArray>{wake + *failed.rawBytes()});
    EXPECT_EQ(_outcome, true);
}

// A printer that stops reading, as one out of paper does, has not printed the
// receipt: the dialog opens in time, and the backup prints the same bytes.
TEST_F(PrinterFailureDialogTest, AReceiptThePrinterNeverTakesOpensTheDialogAndTheBackupPrintsIt)
{
    // Must be set before the print, which then gives up on the stalled printer well within the
    // limit checked below.
    setNetworkJobDeadline({300ms, 2ms});
    test::StalledPrinter stalled;
    serveTopology({branchPrinter(11, "Counter", stalled.port()), branchPrinter(12, "Pass", _backup.port())},
                  Json::array(), cashierRole(11));
    QElapsedTimer elapsed;
    elapsed.start();

    const PrintDispatchResult failed = printReceipt(_screen);

    EXPECT_LT(elapsed.elapsed(), 2500);
    EXPECT_EQ(failed.error(), timedOut);
    // The full job is the prefix plus the raw bytes. Holding fewer shows that the printer accepted
    // the connection but never took the whole receipt.
    EXPECT_LT(stalled.heldBytes().value(0), wake.size() + failed.rawBytes()->size());
    ASSERT_NE(dialog(), nullptr);
    tap("printerFailureSendToBackupButton");
    EXPECT_EQ(jobsOf(_backup, 1), QList<QByteArray>{wake + *failed.rawBytes()});
}

TEST_F(PrinterFailureDialogTest, AFailedRetryShowsItsErrorAndKeepsTheDialogOpen)
{
    printReceipt(_screen);
    ASSERT_NE(dialog(), nullptr);

    // The refusing port is not released here, so the retry fails the same way as the first print.
    tap("printerFailureRetryButton");

    ASSERT_NE(dialog(), nullptr);
    EXPECT_FALSE(_outcome.has_value());
    EXPECT_EQ(dialog()->findChild<ErrorBox*>("printerFailureError")->message(), timedOut);
    auto* retry = dialog()->findChild<KestroAsyncButton*>("printerFailureRetryButton");
    EXPECT_TRUE(retry->isEnabled());
    EXPECT_EQ(retry->text(), QStringLiteral("Retry Print"));
}

TEST_F(PrinterFailureDialogTest, ATapOnDismissClosesTheDialogAndPrintsNothing)
{
    printReceipt(_screen);
    ASSERT_NE(dialog(), nullptr);

    PrinterFailureDialogController& controller = dialog()->controller();
    // The fixture's own tap() expects a resend to start and make the controller busy. Dismiss
    // starts none, so the plain helper is used.
    test::tap(dialog()->findChild<KestroAsyncButton*>("printerFailureDismissButton"));

    // False means dismissed, which differs from the empty outcome of a dialog that is still open.
    EXPECT_EQ(controller.state().outcome, false);
    EXPECT_EQ(_navigator.depth(), 1);
    EXPECT_TRUE(_backup.jobs().isEmpty());
}

TEST_F(PrinterFailureDialogTest, NoDialogOpensWithoutAPrinterOrAShownScreen)
{
    // Printer 99 is not in the topology, so the result is "not configured" rather than a
    // connection failure, and there is nothing to retry.
    const PrintDispatchResult notConfigured = printReceipt(_screen, 99);
    EXPECT_TRUE(notConfigured.isNotConfigured());
    EXPECT_EQ(dialog(), nullptr);

    auto* closedScreen = new QWidget;
    _navigator.push(new PageRoute(closedScreen));
    _navigator.pop();
    const PrintDispatchResult failed = printReceipt(closedScreen);

    EXPECT_FALSE(failed.isSuccess());
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(PrinterFailureDialogTest, OnlyTheFailedPrinterLeavesNoWayToABackup)
{
    const PrintDispatchResult failed = PrintDispatchResult::failure(
        timedOut, PrinterRoleSlot::cashier, branchPrinter(11, "Counter", _deadPort), QByteArray("x"));
    auto* alone = new PrinterFailureDialog({*failed.printer()}, failed, {}, {}, _screen);

    // The backup widgets are not created at all when no candidate is left, so the lookups give
    // null rather than a hidden widget.
    EXPECT_EQ(alone->findChild<QComboBox*>("printerFailureBackupPicker"), nullptr);
    EXPECT_EQ(alone->findChild<QWidget*>("printerFailureBackupCaption"), nullptr);
    EXPECT_EQ(alone->findChild<QWidget*>("printerFailureSendToBackupButton"), nullptr);
    EXPECT_EQ(alone->findChild<QLabel*>("printerFailureAddress")->text(),
              QStringLiteral("Address: 127.0.0.1:%1 (80mm (64 Columns))").arg(_deadPort));
}

// Every mark on the dialog is an icon of the font, not a blank or a letter:
// the disabled printer in the header, the printer, the error, a network or
// USB mark per backup, and the two ways out.
TEST_F(PrinterFailureDialogTest, ItsMarksAreIconsOfTheFont)
{
    // Only the transport is changed, so that the picker has one network and one USB entry to mark.
    DiscoveredPrinter usb = branchPrinter(13, "Bar", _backup.port());
    usb.transport = PrinterTransportType::usb;
    const PrintDispatchResult failed = PrintDispatchResult::failure(
        timedOut, PrinterRoleSlot::cashier, branchPrinter(11, "Counter", _deadPort), QByteArray("x"));
    auto* shown = new PrinterFailureDialog({*failed.printer(), branchPrinter(12, "Pass", _backup.port()), usb}, failed,
                                           {}, {}, _screen);

    EXPECT_EQ(shown->findChild<IconView*>("printerFailureIcon")->name(), QStringLiteral("print_disabled"));
    for (const IconView* icon : shown->findChildren<IconView*>()) {
        EXPECT_TRUE(AppIcons::hasIcon(icon->name())) << icon->name().toStdString();
    }
    // Icons set on buttons and picker entries are not IconView children, so the loop above misses
    // them and their names are checked here.
    for (const char* name : {"lan", "usb", "alt_route", "refresh"}) { // the picker's and the buttons'
        EXPECT_TRUE(AppIcons::hasIcon(QString::fromLatin1(name))) << name;
    }
    auto* picker = shown->findChild<QComboBox*>("printerFailureBackupPicker");
    // Three printers are passed in and the failed one is left out, which leaves Pass and Bar.
    ASSERT_EQ(picker->count(), 2);
    EXPECT_FALSE(picker->itemIcon(0).isNull());
    EXPECT_FALSE(picker->itemIcon(1).isNull());
    EXPECT_FALSE(shown->findChild<KestroAsyncButton*>("printerFailureRetryButton")->icon().isNull());
    EXPECT_FALSE(shown->findChild<KestroAsyncButton*>("printerFailureSendToBackupButton")->icon().isNull());
}

} // namespace
