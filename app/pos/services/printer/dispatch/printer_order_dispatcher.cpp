/*
 * Turns a print job into printer bytes, sends them and reports the outcome. print waits for the
 * topology and picks the _print overload for the job's kind; cashier documents are built and sent
 * from here, while kitchen jobs are gathered into a KitchenDispatch for _kitchenOf. Cashier bytes
 * then pass through _sendAndReport, _sendBufferToPrinter and _enqueueJob to _send. _queueTails
 * makes jobs for one endpoint run one after another while other endpoints go on, and _drivers
 * holds the connections in use. A failed send also starts a dialog, whose retry and reroute put
 * the same bytes back in the queue.
 */
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include "core/config/terminal_config_service.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/services/printer/discovery/printer_discovery_service.h"
#include "pos/services/printer/dispatch/print_environment.h"
#include "pos/services/printer/dispatch/printer_failure_presenter.h"
#include "pos/services/printer/drivers/printer_transport_adapter.h"
#include "pos/services/printer/drivers/printer_transport_exception.h"
#include "pos/services/printer/encoders/escpos_receipt_encoder.h"
#include "pos/services/printer/encoders/escpos_report_encoder.h"
#include "pos/services/printer/models/printer_topology_state.h"
#include "pos/services/printer/print_document_factory.h"
#include "pos/services/printer/thermal_logo_service.h"

#include <coroutine>
#include <exception>
#include <list>
#include <utility>
#include <variant>

static const QString noCashierPrinter = QStringLiteral("No cashier receipt printer configured for this terminal.");

// One job of an endpoint's chain. The job behind it waits until it opens,
// which it does once its own job has finished, however that went.
class PrinterOrderDispatcher::QueueLink {
public:
    // What a job awaits to stand behind a link: it goes straight on when the link is open already,
    // else it leaves its handle there for open to resume.
    class Opened {
    public:
        explicit Opened(QueueLink& link)
            : _link(link)
        {
        }
        bool await_ready() const noexcept { return _link._isOpen; }
        // There is room for one handle, and a second waiter would replace the first and leave it
        // suspended for good. _enqueueJob keeps to one, as it replaces the tail as soon as it has
        // read it.
        void await_suspend(std::coroutine_handle<> waiting) { _link._waiting = waiting; }
        void await_resume() const noexcept { }

    private:
        QueueLink& _link;
    };

    // Opens its link when it goes out of scope.
    struct OpenedAtExit {
        // Shared, because the map drops its own reference when the next job becomes the tail,
        // possibly long before this job ends.
        std::shared_ptr<QueueLink> link;
        ~OpenedAtExit() { link->open(); }
    };

    // Completes once `link` is open: the job before it has ended.
    static QCoro::Task<> ended(std::shared_ptr<QueueLink> link)
    {
        // The awaiter refers to the link without owning it; the parameter in this frame keeps the
        // link alive during the wait.
        Opened opened(*link);
        co_await opened;
    }

    void open()
    {
        // Set before resuming, so that a job which comes to wait later finds the link open and
        // does not suspend.
        _isOpen = true;
        // The handle is cleared before it is resumed: the waiting job runs on inside this call,
        // and a second open must not resume it again.
        if (const std::coroutine_handle<> waiting = std::exchange(_waiting, {})) {
            waiting.resume();
        }
    }

private:
    bool _isOpen = false;
    std::coroutine_handle<> _waiting; // the next job; a chain has one
};

// The drivers of the sends under way, kept by the dispatcher rather than by
// the sends' frames. A child, so that they go once the dispatcher's guards
// have fallen: destroying a driver ends its send at once (OwnerGone), which
// opens the queue behind it, whose jobs then end as well, however long a
// printer that never answers would have held them.
class PrinterOrderDispatcher::Drivers : public QObject {
public:
    explicit Drivers(QObject* dispatcher)
        : QObject(dispatcher)
    {
    }

    // A list, since each send keeps an iterator and a driver reference across its waits while
    // other sends insert and erase their own entries.
    std::list<std::unique_ptr<PrinterTransportAdapter>> underWay;
};

// What tells a customer receipt from a guest check.
struct PrinterOrderDispatcher::CustomerDocument {
    QString notConfiguredTitle;
    QString titlePrefix;
    // Whether the settings' receipt header stands in for a missing or empty one in the payload.
    bool fillsHeader = false;
    std::optional<bool> openDrawer; // none: by the payment method; never opens on a guest check
    bool isGuestCheck = false;
};

static QString timedOutText(const DiscoveredPrinter& printer)
{
    // The time in the text is fixed and does not follow connectTimeout.
    return QStringLiteral("Connection timed out after 2.5s. Ensure printer is powered on and connected to %1.")
        .arg(printer.ipAddress);
}

static bool isCash(const QString& paymentMethod)
{
    // Part of the name is enough and case is ignored: "Cash + Card" counts as cash, "Card" does
    // not.
    return paymentMethod.toLower().contains(QStringLiteral("cash"));
}

// The roll the logo is rasterised for: the printer's, else an 80 mm one.
static int logoDots(const std::optional<DiscoveredPrinter>& printer)
{
    return (printer ? printer->paperWidth : PrinterPaperWidth(PrinterPaperWidth::mm80)).dots();
}

static PrintDispatchResult noCashier(const QString& title)
{
    // This result goes straight back to the caller, past _sendAndReport, so nothing is queued and
    // no dialog opens.
    return PrintDispatchResult::notConfigured(title, noCashierPrinter, PrinterRoleSlot::cashier);
}

static bool isUsb(const DiscoveredPrinter& printer)
{
    return printer.transport == PrinterTransportType::usb;
}

// The environment is kept by reference and has to outlive the dispatcher. Drivers is a child
// object, deleted by QObject's destructor after the dispatcher's own members.
PrinterOrderDispatcher::PrinterOrderDispatcher(PrinterDiscoveryService& discovery, ThermalLogoService& logos,
                                               PrintEnvironment& environment, const Clock& clock)
    : _discovery(discovery)
    , _logos(logos)
    , _environment(environment)
    , _clock(clock)
    , _drivers(new Drivers(this))
{
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::print(PrintJob job, PrintContext context)
{
    // Roles are read from the loaded topology, never from the empty state of a
    // first load still under way.
    const PrinterTopologyState topology = co_await whileAlive(this, _environment.topology());
    // The overloads take the job and the topology by reference. Both live in this coroutine's
    // frame, which stays until the task awaited below has ended.
    auto printing =
        std::visit([this, &topology, &context](const auto& kind) { return _print(kind, topology, context); }, job);
    co_return co_await std::move(printing);
}

// These four are built from the cashier printer's paper width alone. The
// builders read the job from print's frame, which awaits them.
QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_print(const XReportPrintJob& job,
                                                                const PrinterTopologyState& topology,
                                                                PrintContext context)
{
    // Not a coroutine itself: the titles and the builder are passed by value into
    // _printOnCashier's frame, so they survive the return from here.
    return _printOnCashier(topology, context,
                           {QStringLiteral("X-Report"), QStringLiteral("X-Report (Shift #%1)").arg(job.data.shiftId),
                            [this, &job](PrinterPaperWidth width) {
                                return PrintDocumentFactory::buildXReport(job.data, _environment.terminalConfig(),
                                                                          width, _environment.settings(), _clock);
                            }});
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_print(const ZReportPrintJob& job,
                                                                const PrinterTopologyState& topology,
                                                                PrintContext context)
{
    return _printOnCashier(topology, context,
                           {QStringLiteral("Z-Report"), QStringLiteral("Z-Report (Shift #%1)").arg(job.data.shiftId),
                            [this, &job](PrinterPaperWidth width) {
                                return PrintDocumentFactory::buildZReport(job.data, _environment.terminalConfig(),
                                                                          width, _environment.settings(), _clock);
                            }});
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_print(const CashDropPrintJob& job,
                                                                const PrinterTopologyState& topology,
                                                                PrintContext context)
{
    return _printOnCashier(topology, context,
                           {QStringLiteral("Cash Drop Voucher"),
                            QStringLiteral("Cash Drop Voucher (#%1)").arg(job.result.cashDropId),
                            [this, &job](PrinterPaperWidth width) {
                                // Only the voucher's own data comes from result; the cashier's
                                // name, notes, amount and type are taken from the job.
                                return PrintDocumentFactory::buildCashDropVoucher(
                                    job.result, job.cashierName, _environment.terminalConfig(), width,
                                    _environment.settings(), job.notes, job.amount, job.type, _clock);
                            }});
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_print(const KhataPrintJob& job,
                                                                const PrinterTopologyState& topology,
                                                                PrintContext context)
{
    return _printOnCashier(topology, context,
                           {QStringLiteral("Khata Settlement Slip"),
                            QStringLiteral("Khata Settlement Receipt (%1)").arg(job.customer.name),
                            [this, &job, &topology](PrinterPaperWidth width) {
                                // The topology is captured by reference like the job. The builder
                                // gets the active configuration and the cash test as well, because
                                // a cash settlement may open the drawer.
                                return PrintDocumentFactory::buildKhataSettlementReceipt(
                                    job.result, job.customer, topology.activeConfig, _environment.terminalConfig(),
                                    isCash(job.paymentMethod), width, _environment.settings(), _clock);
                            }});
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_printOnCashier(const PrinterTopologyState& topology,
                                                                         PrintContext context, CashierDocument document)
{
    const std::optional<DiscoveredPrinter> printer = topology.selectedCashierPrinter();
    if (!printer) {
        co_return noCashier(document.notConfiguredTitle);
    }
    // Built only now, as the layout needs the printer's width, yet before the job queues: the
    // document shows the settings at the time of asking, however long the printer is busy.
    QByteArray bytes = document.build(printer->paperWidth);
    co_return co_await _sendAndReport(context, std::move(bytes), document.title, *printer, PrinterRoleSlot::cashier);
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_print(const KhataStatementPrintJob& job,
                                                                const PrinterTopologyState& topology,
                                                                PrintContext context)
{
    const std::optional<DiscoveredPrinter> printer = topology.selectedCashierPrinter();
    if (!printer) {
        co_return noCashier(QStringLiteral("Khata Statement Slip"));
    }
    const std::optional<QString> staffName = _environment.terminalConfig().staffName();
    // The job's name wins even when it is empty, since value_or replaces only an absent one; an
    // empty staff name, by contrast, gives way to "Cashier".
    const QString cashierName =
        job.cashierName.value_or(staffName && !staffName->isEmpty() ? *staffName : QStringLiteral("Cashier"));
    // _logoFor makes the same test, so for a USB printer the flag is false and the logo absent
    // together.
    const bool printLogo = !isUsb(*printer);
    const std::optional<QByteArray> logo = co_await _logoFor(printer);
    // The credit limit goes before the current balance, the reverse of the order in the job. Both
    // are plain numbers there, so a swap would still compile.
    QByteArray bytes = EscPosReportEncoder::encodeKhataStatement(
        job.customer, job.entries, job.creditLimit, job.currentBalance, job.storeName, job.branchName, cashierName,
        printLogo, logo, printer->paperWidth, _clock.now());
    const QString title = QStringLiteral("Khata Statement (%1)").arg(job.customer.name);
    co_return co_await _sendAndReport(context, std::move(bytes), title, *printer, PrinterRoleSlot::cashier);
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_print(const CheckoutPrintJob& job,
                                                                const PrinterTopologyState& topology,
                                                                PrintContext context)
{
    if (job.type == PrintOrderType::kitchenDocket) {
        KitchenDispatch request;
        // Lines and round are passed on as they are, empty or absent included; no default is
        // filled in here.
        request.cartItems = job.kitchenLines;
        request.checkoutResult = job.result;
        request.orderType = job.result.orderType;
        request.tableNumber = job.result.tableNumber;
        request.roundNumber = job.kitchenRound;
        co_return co_await _kitchenOf(context, std::move(request), QStringLiteral("Kitchen Docket"));
    }
    const bool isReprint = job.type == PrintOrderType::reprintReceipt;
    // A missing cashier printer does not stop the job here; dispatchReceipt gives the "not
    // configured" answer.
    const std::optional<QByteArray> logo = co_await _logoFor(topology.selectedCashierPrinter());
    ReceiptPrintPayload payload = PrintDocumentFactory::buildCustomerReceiptFromCheckout(
        job.result, _environment.terminalConfig(), _environment.settings(), isReprint, logo, _clock);
    // A reprint never opens the drawer.
    const std::optional<bool> openDrawer = isReprint ? std::optional(false) : std::nullopt;
    co_return co_await dispatchReceipt(context, openDrawer, std::move(payload));
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_print(const OrderDetailPrintJob& job,
                                                                const PrinterTopologyState& topology,
                                                                PrintContext context)
{
    const OrderDetail& order = job.order;
    if (job.type == PrintOrderType::kitchenDocket || job.type == PrintOrderType::reprintKitchen) {
        KitchenDispatch request;
        request.orderDetail = order;
        request.orderNumber = order.displayOrderNumber();
        request.orderType = order.orderType;
        request.tableNumber = order.tableNumber();
        // The duplicate differs from the first docket only in this flag and in the job title.
        request.isReprint = job.type == PrintOrderType::reprintKitchen;
        const QString title =
            request.isReprint ? QStringLiteral("Duplicate Kitchen Docket") : QStringLiteral("Kitchen Docket");
        co_return co_await _kitchenOf(context, std::move(request), title);
    }
    const std::optional<QByteArray> logo = co_await _logoFor(topology.selectedCashierPrinter());
    // The two flags come from one type, so at most one is set; with neither, an ordinary receipt
    // is built.
    PrintDocumentFactory::ReceiptKind kind;
    kind.isProvisional = job.type == PrintOrderType::provisionalGuestCheck;
    kind.isReprint = job.type == PrintOrderType::reprintReceipt;
    ReceiptPrintPayload payload = PrintDocumentFactory::buildCustomerReceiptFromOrderDetail(
        order, _environment.terminalConfig(), _environment.settings(), logo, kind);
    // A guest check takes its own route, which keeps the drawer shut and leaves an empty header
    // empty.
    if (kind.isProvisional) {
        co_return co_await dispatchGuestCheck(context, std::move(payload));
    }
    const std::optional<bool> openDrawer = kind.isReprint ? std::optional(false) : std::nullopt;
    co_return co_await dispatchReceipt(context, openDrawer, std::move(payload));
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_print(const KitchenFirePrintJob& job,
                                                                const PrinterTopologyState&, PrintContext context)
{
    const FireBatchResult& fired = job.result;
    KitchenDispatch request;
    for (const CartItem& item : fired.items) {
        // Only the lines of this round go to the kitchen: with batch 7 fired, items of batches 6,
        // 7 and 7 leave the last two.
        if (item.orderBatchId == fired.batchId) {
            request.cartItems.append(item);
        }
    }
    // When no line carries the fired batch's id, all the result's lines are printed rather than a
    // docket without any.
    if (request.cartItems.isEmpty()) {
        request.cartItems = fired.items;
    }
    request.orderNumber = fired.effectiveOrderNumber();
    request.orderType = job.orderType;
    request.tableNumber = job.tableNumber;
    // With no round in the job, batch number 3 and batch id 41 give round 3; without a batch
    // number it is round 41.
    request.roundNumber = job.roundNumber ? *job.roundNumber : fired.batchNumber.value_or(fired.batchId);
    const QString title = QStringLiteral("Kitchen Fire (%1)").arg(fired.effectiveOrderNumber());
    co_return co_await _kitchenOf(context, std::move(request), title);
}

// The settings' logo for the printer's roll; none for a USB printer, whose
// logo is never fetched.
QCoro::Task<std::optional<QByteArray>> PrinterOrderDispatcher::_logoFor(std::optional<DiscoveredPrinter> printer)
{
    // Only a known USB printer is turned away. With no printer the logo is still fetched, at the
    // 80 mm width logoDots falls back to.
    if (printer && isUsb(*printer)) {
        co_return std::nullopt;
    }
    co_return co_await whileAlive(this, _logos.getRasterLogoBytes(_environment.settings().logo, logoDots(printer)));
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::dispatchReceipt(PrintContext context,
                                                                         std::optional<bool> openDrawer,
                                                                         ReceiptPrintPayload payload)
{
    // Filled by position: true is fillsHeader and the last false is isGuestCheck. An absent
    // openDrawer leaves the choice to the payment method.
    CustomerDocument receipt{QStringLiteral("Customer Receipt"), QStringLiteral("Customer Receipt"), true, openDrawer,
                             false};
    co_return co_await _dispatchCustomerDocument(context, std::move(receipt), std::move(payload));
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::dispatchGuestCheck(PrintContext context,
                                                                            ReceiptPrintPayload payload)
{
    // The absent openDrawer has no effect here, because isGuestCheck overrules it when the drawer
    // is decided.
    CustomerDocument guestCheck{QStringLiteral("Guest Check"), QStringLiteral("Guest Check"), false, std::nullopt,
                                true};
    co_return co_await _dispatchCustomerDocument(context, std::move(guestCheck), std::move(payload));
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_dispatchCustomerDocument(PrintContext context,
                                                                                   CustomerDocument document,
                                                                                   ReceiptPrintPayload payload)
{
    // Read anew rather than handed over: the public dispatch methods take no topology, and the
    // roles may have changed while print's own path waited for the logo.
    const PrinterTopologyState topology = co_await whileAlive(this, _environment.topology());
    const std::optional<DiscoveredPrinter> printer = topology.selectedCashierPrinter();
    if (!printer) {
        co_return noCashier(document.notConfiguredTitle);
    }
    const PosSettingsModel settings = _environment.settings();
    const bool printLogo = !isUsb(*printer);
    // A payload that brings its logo keeps it; the settings' logo is fetched only for one that
    // came without.
    if (printLogo && !payload.logoBytes && settings.logo && !settings.logo->isEmpty()) {
        const std::optional<QByteArray> logo =
            co_await whileAlive(this, _logos.getRasterLogoBytes(settings.logo, logoDots(printer)));
        // A logo that cannot be had does not stop the receipt, which then prints without it.
        if (logo) {
            payload = payload.copyWith(std::nullopt, logo);
        }
    }
    const bool hasHeader = payload.headerMessage && !payload.headerMessage->isEmpty();
    // The payload's own header comes first, and the settings' one fills in only where it is absent
    // or empty.
    if (document.fillsHeader && !hasHeader && !settings.receiptHeader.isEmpty()) {
        payload = payload.copyWith(settings.receiptHeader, std::nullopt);
    }
    // An explicit choice beats the payment method: a reprint of a cash sale passes false and stays
    // shut, while a first receipt passes nothing and is judged by "cash" in the method.
    const bool isCashSale = document.openDrawer.value_or(isCash(payload.paymentMethod));
    // All three must hold, so the terminal's setting can keep the drawer shut even when the caller
    // asked for it to open.
    const bool opensDrawer = !document.isGuestCheck && isCashSale && topology.activeConfig.openCashDrawerOnCash;
    // printLogo goes along because a payload can arrive with a logo already in it, also for a USB
    // printer.
    QByteArray bytes =
        EscPosReceiptEncoder::generateCustomerReceipt(payload, opensDrawer, printLogo, printer->paperWidth);
    const QString title = QStringLiteral("%1 (%2)").arg(document.titlePrefix, payload.orderNumber);
    co_return co_await _sendAndReport(context, std::move(bytes), title, *printer, PrinterRoleSlot::cashier);
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::retryJob(PrintDispatchResult result)
{
    // Both the printer and the bytes are needed, as nothing is built again: a retry sends the
    // stored stream unchanged.
    if (!result.printer() || !result.rawBytes() || result.rawBytes()->isEmpty()) {
        co_return PrintDispatchResult::failure(QStringLiteral("Cannot retry: missing target printer or job payload."),
                                               result.slot());
    }
    const QString title = result.jobTitle().value_or(QStringLiteral("Print Retry"));
    // Goes to the queue without _sendAndReport, so a retry that fails is returned to its caller
    // and opens no second dialog.
    co_return co_await _sendBufferToPrinter(*result.rawBytes(), title, *result.printer(), result.slot());
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::sendToBackup(DiscoveredPrinter printer,
                                                                      PrintDispatchResult result)
{
    // The first printer is not needed here, only the bytes, which were laid out for that printer's
    // paper width and are not laid out anew.
    if (!result.rawBytes() || result.rawBytes()->isEmpty()) {
        co_return PrintDispatchResult::failure(QStringLiteral("Cannot reroute: missing job payload."), result.slot(),
                                               printer);
    }
    // "Guest Check (12)" sent to a printer named Bar becomes "Guest Check (12) (Backup -> Bar)";
    // the role slot stays that of the first attempt.
    const QString title =
        QStringLiteral("%1 (Backup -> %2)").arg(result.jobTitle().value_or(QStringLiteral("Job")), printer.name);
    co_return co_await _sendBufferToPrinter(*result.rawBytes(), title, printer, result.slot());
}

QString PrinterOrderDispatcher::_getEndpointKey(const DiscoveredPrinter& printer)
{
    if (isUsb(printer)) {
        return QStringLiteral("usb_") + printer.ipAddress;
    }
    return QStringLiteral("net_%1:%2").arg(printer.ipAddress).arg(printer.port);
}

// Chains the jobs of one endpoint. With A, B and C queued on one key, B waits for A's link and C
// for B's, so they print in the order they were queued; a job under another key waits for none of
// them.
QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_enqueueJob(QString key, QueuedJob job)
{
    // The tail is replaced before the first wait, so a job queued a moment
    // later waits behind this one.
    const std::shared_ptr<QueueLink> previous = _queueTails.value(key);
    const auto link = std::make_shared<QueueLink>();
    _queueTails.insert(key, link);
    // However this job ends (a failure, its dispatcher gone), the one behind it goes on.
    const QueueLink::OpenedAtExit opensNext{link};
    // A finished job's link stays in the map as the tail. The next job finds it open and passes
    // without suspending; only the first job of a key has no link before it.
    if (previous) {
        co_await whileAlive(this, QueueLink::ended(previous));
    }
    // The pause is part of the job's turn and precedes the first one too, so a new connection
    // starts no sooner than queueDelay after the job before it ended.
    co_await whileAlive(this, _clock.sleep(queueDelay));
    // Awaited rather than handed back, so that opensNext stays in scope, and the next job waits,
    // until the send has ended.
    co_return co_await job();
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_sendBufferToPrinter(QByteArray bytes,
                                                                              std::optional<QString> title,
                                                                              DiscoveredPrinter printer,
                                                                              PrinterRoleSlot slot)
{
    const QString key = _getEndpointKey(printer);
    // Everything is captured by copy, since the send may start long after this call, once the jobs
    // ahead have ended.
    QueuedJob send = [this, bytes, title, printer, slot] { return _send(bytes, title, printer, slot); };
    co_return co_await _enqueueJob(key, std::move(send));
}

// One connect–send–disconnect through a driver of its own. Never fails; ends
// with OwnerGone only when the dispatcher is gone, having destroyed the driver.
QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_send(QByteArray bytes, std::optional<QString> title,
                                                               DiscoveredPrinter printer, PrinterRoleSlot slot)
{
    std::list<std::unique_ptr<PrinterTransportAdapter>>& underWay = _drivers->underWay;
    // The driver is in the list before the first wait, so the dispatcher's end reaches it wherever
    // the send has got to.
    const auto driver = underWay.insert(underWay.end(), _discovery.createDriver(printer.transport));
    PrintDispatchResult result = co_await _sendThrough(**driver, std::move(bytes), std::move(title), printer, slot);
    // Erased only now, because _sendThrough works on a reference to the driver. When the
    // dispatcher goes, the wait above ends with an exception and the list, gone by then, is not
    // touched.
    underWay.erase(driver);
    co_return result;
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_sendThrough(PrinterTransportAdapter& driver, QByteArray bytes,
                                                                      std::optional<QString> title,
                                                                      DiscoveredPrinter printer, PrinterRoleSlot slot)
{
    // The text for a connect that answers false and for socket and timeout errors; the other
    // errors replace it below.
    QString error = timedOutText(printer);
    try {
        const bool isConnected = co_await whileAlive(
            this, driver.connect(printer.ipAddress, static_cast<int>(printer.port), connectTimeout));
        // A false answer is no exception: control leaves the try block and reaches the disconnect
        // and the failed result below.
        if (isConnected) {
            co_await whileAlive(this, driver.sendBytes(bytes));
            // Success takes all three steps, so an error while disconnecting is caught below too
            // and makes the result a failed one.
            co_await whileAlive(this, driver.disconnect());
            co_return PrintDispatchResult::success(title, printer, bytes, slot);
        }
    } catch (const PrinterTransportException& failure) {
        // Network faults keep the prepared advice about power and connection; an error of another
        // kind shows its own text.
        const bool isSocketFault = failure.kind() == PrinterTransportException::Kind::socket
            || failure.kind() == PrinterTransportException::Kind::timeout;
        if (!isSocketFault) {
            error = failure.toString();
        }
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    // Stands after the handlers, because C++ does not allow co_await inside a catch block. It runs
    // after each kind of failure, a refused connect included.
    try {
        co_await whileAlive(this, driver.disconnect());
    } catch (const std::exception&) {
        // The send has failed already; a failed disconnect adds nothing.
    }
    // Printer and bytes go into the failed result, since retryJob and sendToBackup work from these
    // alone.
    co_return PrintDispatchResult::failure(error, slot, printer, bytes, title);
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_sendAndReport(PrintContext context, QByteArray bytes,
                                                                        QString title, DiscoveredPrinter printer,
                                                                        PrinterRoleSlot slot)
{
    PrintDispatchResult result = co_await _sendBufferToPrinter(std::move(bytes), std::move(title), printer, slot);
    // The caller keeps this failed result even if a retry from the dialog prints later.
    if (!result.isSuccess()) {
        _showFailureModal(context, result);
    }
    co_return result;
}

// The caller has its result at once; the dialog lives on without it.
void PrinterOrderDispatcher::_showFailureModal(PrintContext context, const PrintDispatchResult& result)
{
    // A print asked for without a screen, or whose screen has gone meanwhile, reports through its
    // result alone.
    if (result.isNotConfigured() || !context) {
        return;
    }
    // _presentFailure takes the result by value, as its frame outlives the reference held here.
    runDetached(_presentFailure(context, result), QStringLiteral("PrinterOrderDispatcher"));
}

QCoro::Task<> PrinterOrderDispatcher::_presentFailure(PrintContext context, PrintDispatchResult result)
{
    PrinterFailurePresenter& presenter = _environment.failurePresenter();
    if (!presenter.isMounted(context.data())) {
        co_return;
    }
    // Loaded now rather than taken from the print, so the dialog offers the printers known when it
    // opens.
    const PrinterTopologyState topology = co_await whileAlive(this, _environment.topology());
    // Asked again after the wait, during which the screen may have been closed; the context then
    // reads as null.
    if (!context) {
        co_return;
    }
    // Both actions hold a copy of the first result, so repeated attempts send the same bytes, and
    // a second reroute starts from the original title instead of adding to the last one.
    PrintRetryAction retry = [this, result] { return retryJob(result); };
    PrintRerouteAction reroute = [this, result](DiscoveredPrinter printer) {
        return sendToBackup(std::move(printer), result);
    };
    // The dialog's yes or no is dropped: the caller was answered before, and nothing here depends
    // on it.
    co_await whileAlive(
        this,
        presenter.show(context.data(), topology.availablePrinters(), result, std::move(retry), std::move(reroute)));
}
