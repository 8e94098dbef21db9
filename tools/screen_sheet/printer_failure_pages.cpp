/*
 * Draws the printer failure dialog over a backdrop in three states: with other printers to turn
 * to, with none but the failed one, and with a retry running. Each page is a closure that, given a
 * theme and a window size, builds a new dialog around the same failed receipt and pushes it on the
 * navigator it is handed. The clock is held by reference in the pages and in both dialog
 * callbacks, so it must outlive them all.
 */
#include "printer_failure_pages.h"

#include "sheet_backdrop.h"

#include "core/controls/kestro_async_button.h"
#include "core/utils/clock.h"
#include "pos/presentation/components/printer_failure_dialog.h"
#include "ui/dialog_route.h"

#include <chrono>

namespace {

DiscoveredPrinter networkPrinter(const QString& id, const QString& name, const QString& address)
{
    DiscoveredPrinter printer;
    printer.id = id;
    printer.name = name;
    printer.transport = PrinterTransportType::network;
    printer.ipAddress = address;
    printer.port = 9100;
    printer.isSaved = true;
    return printer;
}

DiscoveredPrinter usbPrinter()
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("usb_bar");
    printer.name = QStringLiteral("Bar Printer");
    printer.transport = PrinterTransportType::usb;
    // No network is involved, so the address field carries a name and the port is 0.
    printer.ipAddress = QStringLiteral("TM_T20_Bar");
    printer.port = 0;
    printer.paperWidth = PrinterPaperWidth::mm58;
    return printer;
}

// Serves both as the printer that failed and as the first entry of each page's list.
const DiscoveredPrinter counter =
    networkPrinter(QStringLiteral("11"), QStringLiteral("Front Counter"), QStringLiteral("192.168.1.50"));

PrintDispatchResult failedReceipt()
{
    return PrintDispatchResult::failure(QStringLiteral("Connection timed out after 2.5s. Ensure printer is powered on "
                                                       "and connected to 192.168.1.50."),
                                        PrinterRoleSlot::cashier, counter, QByteArray("receipt"),
                                        QStringLiteral("Customer Receipt (INV-1001)"));
}

// A retry that is still running when the page is drawn; it ends with the
// sheet's clock (OwnerGone) rather than never.
QCoro::Task<PrintDispatchResult> stillPrinting(const Clock& clock)
{
    co_await clock.sleep(std::chrono::hours(24));
    co_return failedReceipt();
}

SheetPage failurePage(const Clock& clock, const QString& name, QList<DiscoveredPrinter> available, bool isRetrying)
{
    // The list is captured by value because the closure runs after this function has returned.
    return {name, [&clock, available, isRetrying](const AppTheme& theme, QSize window) -> std::unique_ptr<QWidget> {
                return screenWith(theme, window, [&clock, &available, isRetrying](Navigator& navigator) {
                    auto* dialog = new PrinterFailureDialog(
                        available, failedReceipt(), [&clock] { return stillPrinting(clock); },
                        [&clock](const DiscoveredPrinter&) { return stillPrinting(clock); });
                    navigator.push(new DialogRoute(dialog));
                    if (isRetrying) {
                        // Pressed only once the dialog is on the navigator. The button is found by
                        // object name, so a rename in the dialog must be repeated here.
                        dialog->findChild<KestroAsyncButton*>(QStringLiteral("printerFailureRetryButton"))->click();
                    }
                });
            }};
}

} // namespace

QList<SheetPage> SheetPages::printerFailure(const Clock& clock)
{
    const QList<DiscoveredPrinter> withBackups{
        counter, networkPrinter(QStringLiteral("12"), QStringLiteral("Kitchen Pass"), QStringLiteral("192.168.1.51")),
        usbPrinter()};
    return {
        failurePage(clock, QStringLiteral("printer_failure"), withBackups, false),
        failurePage(clock, QStringLiteral("printer_failure_no_backup"), {counter}, false),
        failurePage(clock, QStringLiteral("printer_failure_retrying"), withBackups, true),
    };
}
