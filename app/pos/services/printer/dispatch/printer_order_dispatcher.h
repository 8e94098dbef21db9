#pragma once

#include "core/models/cart_item.h"
#include "core/models/checkout_result.h"
#include "core/models/order_detail.h"
#include "pos/services/printer/dispatch/print_dispatch_result.h"
#include "pos/services/printer/dispatch/print_job.h"
#include "pos/services/printer/models/kitchen_docket_payload.h"
#include "pos/services/printer/models/receipt_print_payload.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class PrintEnvironment;
class PrinterDiscoveryService;
class PrinterTransportAdapter;
class ThermalLogoService;
struct PrepStationModel;
struct PrinterTopologyState;

// The screen a print was asked from; a failed print opens its dialog over it
// while it is still shown. Null: no dialog.
using PrintContext = QPointer<QObject>;

// The named arguments of PrinterOrderDispatcher::dispatchKitchen.
struct KitchenDispatch {
    QList<CartItem> cartItems;
    std::optional<CheckoutResult> checkoutResult = std::nullopt;
    bool isReprint = false;
    std::optional<OrderDetail> orderDetail = std::nullopt;
    std::optional<QString> orderNumber = std::nullopt;
    std::optional<QString> orderType = std::nullopt; // absent or empty: "dinein"
    std::optional<qint64> roundNumber = std::nullopt;
    std::optional<QString> tableNumber = std::nullopt;
};

// The one way business documents are printed: the printer this terminal holds
// for the job's role, the document built for its paper, and the bytes sent
// through a queue of their own per printer endpoint. Jobs to one endpoint run
// one after another, each 250 ms after the one before it ended (the first
// too), and a failed job never stops the jobs behind it; endpoints run side by
// side. Every send uses a driver of its own, so jobs never share a connection.
// Destroyed with prints under way, it ends them at once (OwnerGone): the one
// on the wire and every one queued behind it.
class PrinterOrderDispatcher : public QObject {
public:
    static constexpr std::chrono::milliseconds queueDelay{250};
    static constexpr std::chrono::milliseconds connectTimeout{2500};

    // All four must outlive the dispatcher.
    PrinterOrderDispatcher(PrinterDiscoveryService& discovery, ThermalLogoService& logos, PrintEnvironment& environment,
                           const Clock& clock);

    // Waits for the topology's first load, then prints. A document that cannot
    // be built fails the call; every other outcome is the result.
    QCoro::Task<PrintDispatchResult> print(PrintJob job, PrintContext context = {});
    // `openDrawer` given decides whether a cash sale is assumed.
    QCoro::Task<PrintDispatchResult> dispatchReceipt(PrintContext context, std::optional<bool> openDrawer,
                                                     ReceiptPrintPayload payload);
    QCoro::Task<PrintDispatchResult> dispatchGuestCheck(PrintContext context, ReceiptPrintPayload payload);
    // One result per docket, in the order the dockets were handled.
    QCoro::Task<QList<PrintDispatchResult>> dispatchKitchen(PrintContext context, KitchenDispatch request);
    QCoro::Task<PrintDispatchResult> retryJob(PrintDispatchResult result);
    QCoro::Task<PrintDispatchResult> sendToBackup(DiscoveredPrinter printer, PrintDispatchResult result);

private:
    class QueueLink;
    class Drivers;
    using QueuedJob = std::function<QCoro::Task<PrintDispatchResult>()>;
    struct CustomerDocument;

    // Each kind's document on the printer of its role in `topology`. The
    // arguments live in print's frame, which awaits these.
    QCoro::Task<PrintDispatchResult> _print(const CheckoutPrintJob& job, const PrinterTopologyState& topology,
                                            PrintContext context);
    QCoro::Task<PrintDispatchResult> _print(const OrderDetailPrintJob& job, const PrinterTopologyState& topology,
                                            PrintContext context);
    QCoro::Task<PrintDispatchResult> _print(const KitchenFirePrintJob& job, const PrinterTopologyState& topology,
                                            PrintContext context);
    QCoro::Task<PrintDispatchResult> _print(const XReportPrintJob& job, const PrinterTopologyState& topology,
                                            PrintContext context);
    QCoro::Task<PrintDispatchResult> _print(const ZReportPrintJob& job, const PrinterTopologyState& topology,
                                            PrintContext context);
    QCoro::Task<PrintDispatchResult> _print(const CashDropPrintJob& job, const PrinterTopologyState& topology,
                                            PrintContext context);
    QCoro::Task<PrintDispatchResult> _print(const KhataPrintJob& job, const PrinterTopologyState& topology,
                                            PrintContext context);
    QCoro::Task<PrintDispatchResult> _print(const KhataStatementPrintJob& job, const PrinterTopologyState& topology,
                                            PrintContext context);
    // A document of the cashier printer built from its paper width alone.
    struct CashierDocument {
        QString notConfiguredTitle;
        QString title;
        std::function<QByteArray(PrinterPaperWidth)> build;
    };
    QCoro::Task<PrintDispatchResult> _printOnCashier(const PrinterTopologyState& topology, PrintContext context,
                                                     CashierDocument document);
    QCoro::Task<PrintDispatchResult> _dispatchCustomerDocument(PrintContext context, CustomerDocument document,
                                                               ReceiptPrintPayload payload);
    QCoro::Task<std::optional<QByteArray>> _logoFor(std::optional<DiscoveredPrinter> printer);
    QCoro::Task<PrintDispatchResult> _kitchenOf(PrintContext context, KitchenDispatch request, QString title);

    QList<KitchenDocketItemPayload> _extractKitchenItems(const QList<CartItem>& cartItems,
                                                         const std::optional<CheckoutResult>& checkoutResult,
                                                         const std::optional<OrderDetail>& orderDetail) const;
    KitchenDocketPayload _resolveKitchenPayload(const KitchenDispatch& request, QString stationName,
                                                QList<KitchenDocketItemPayload> items) const;
    QCoro::Task<QList<PrintDispatchResult>> _dispatchSingle(PrintContext context, KitchenDispatch request,
                                                            PrinterTopologyState topology,
                                                            QList<KitchenDocketItemPayload> items);
    QCoro::Task<QList<PrintDispatchResult>> _dispatchMulti(PrintContext context, KitchenDispatch request,
                                                           PrinterTopologyState topology,
                                                           QList<KitchenDocketItemPayload> items);
    QCoro::Task<PrintDispatchResult> _sendDocket(PrintContext context, KitchenDocketPayload docket,
                                                 DiscoveredPrinter printer, QString title, PrinterRoleSlot slot);
    static PrintDispatchResult _consolidateResults(const QList<PrintDispatchResult>& results, const QString& title);

    static QString _getEndpointKey(const DiscoveredPrinter& printer);
    QCoro::Task<PrintDispatchResult> _enqueueJob(QString key, QueuedJob job);
    QCoro::Task<PrintDispatchResult> _sendBufferToPrinter(QByteArray bytes, std::optional<QString> title,
                                                          DiscoveredPrinter printer, PrinterRoleSlot slot);
    QCoro::Task<PrintDispatchResult> _send(QByteArray bytes, std::optional<QString> title, DiscoveredPrinter printer,
                                           PrinterRoleSlot slot);
    QCoro::Task<PrintDispatchResult> _sendThrough(PrinterTransportAdapter& driver, QByteArray bytes,
                                                  std::optional<QString> title, DiscoveredPrinter printer,
                                                  PrinterRoleSlot slot);
    QCoro::Task<PrintDispatchResult> _sendAndReport(PrintContext context, QByteArray bytes, QString title,
                                                    DiscoveredPrinter printer, PrinterRoleSlot slot);
    void _showFailureModal(PrintContext context, const PrintDispatchResult& result);
    QCoro::Task<> _presentFailure(PrintContext context, PrintDispatchResult result);

    PrinterDiscoveryService& _discovery;
    ThermalLogoService& _logos;
    PrintEnvironment& _environment;
    const Clock& _clock;
    // The last job queued per endpoint; entries are never removed.
    QHash<QString, std::shared_ptr<QueueLink>> _queueTails;
    Drivers* _drivers; // a child
};
