// The kitchen half of PrinterOrderDispatcher: which printer prints which lines.
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include "core/models/menu_item.h"
#include "core/utils/clock.h"
#include "engine/while_alive.h"
#include "pos/services/printer/dispatch/print_environment.h"
#include "pos/services/printer/encoders/escpos_receipt_encoder.h"
#include "pos/services/printer/models/prep_station_model.h"
#include "pos/services/printer/models/printer_number.h"
#include "pos/services/printer/models/printer_topology_state.h"

#include <algorithm>
#include <utility>

// Turns one kitchen request into printed dockets. Its lines are drawn from the cart, the order or
// the checkout, then go either onto a single docket for the base kitchen printer or onto one
// docket per prep station, with lines no station takes on a base docket. Both routes fill their
// dockets from the same request, wait for each send before going on and collect the outcomes in a
// list, which can be folded into one result. The printer topology is read once at the start and
// handed down, so one dispatch routes by one reading of it.
static const QString noBaseKitchenPrinter = QStringLiteral("No base kitchen printer configured for this terminal.");

namespace {

// The lines one station prints, in the order they came.
struct StationGroup {
    // A copy, so a group doesn't depend on the list its station was found in.
    PrepStationModel station;
    QList<KitchenDocketItemPayload> items;
};

} // namespace

// Docket lines are tied to the menu by name. An unknown name gives nullopt and a menu item without
// categories gives an empty list; both leave the line without a station. Where two menu items
// share a name, the first one decides.
static std::optional<QList<qint64>> categoriesOf(const QString& lineName, const QList<MenuItem>& menu)
{
    // Whole names compared without case: "FLAT WHITE" finds "Flat White", "Flat White Large" does
    // not.
    const auto item = std::find_if(menu.cbegin(), menu.cend(), [&lineName](const MenuItem& entry) {
        return entry.name.compare(lineName, Qt::CaseInsensitive) == 0;
    });
    return item != menu.cend() ? std::optional(item->categoryIds) : std::nullopt;
}

// The first station, in the back end's order, that prepares any of the categories.
static const PrepStationModel* stationFor(const QList<qint64>& categoryIds, const QList<PrepStationModel>& stations)
{
    // Station order outranks category order: for categories {7, 3}, with station A preparing 3 and
    // then station B preparing 7, A is chosen. An empty category list matches no station.
    const auto station = std::find_if(stations.cbegin(), stations.cend(), [&categoryIds](const PrepStationModel& s) {
        return std::any_of(categoryIds.cbegin(), categoryIds.cend(),
                           [&s](qint64 id) { return s.categoryIds.contains(id); });
    });
    // Points into the caller's list, so it may be used only while that list lives unchanged.
    return station != stations.cend() ? &*station : nullptr;
}

// The station's printer by the printer number roles store, else the base kitchen printer.
static std::optional<DiscoveredPrinter> printerOfStation(const PrepStationModel& station,
                                                         const PrinterTopologyState& topology)
{
    // Station 4 is looked up as "station_4".
    const QString key = QStringLiteral("station_%1").arg(station.id);
    const StationPrinterList& assigned = topology.activeConfig.stationPrinters;
    const auto entry = std::find_if(assigned.cbegin(), assigned.cend(),
                                    [&key](const auto& stationPrinter) { return stationPrinter.first == key; });
    // An entry in the terminal's config outranks the station's own printerId, even when its
    // printer is not available. With entry 12 and printerId 5, a missing printer 12 leads to the
    // base kitchen printer, not to 5.
    const std::optional<qint64> number = entry != assigned.cend() ? std::optional(entry->second) : station.printerId;
    if (number) {
        const QList<DiscoveredPrinter> printers = topology.availablePrinters();
        const auto printer = std::find_if(printers.cbegin(), printers.cend(), [&number](const DiscoveredPrinter& p) {
            return PrinterNumber::of(p) == *number;
        });
        if (printer != printers.cend()) {
            return *printer;
        }
    }
    // Reached both when the station has no number and when no available printer carries it. Still
    // empty if no base printer is selected, so callers must check.
    return topology.selectedBaseKitchenPrinter();
}

QCoro::Task<QList<PrintDispatchResult>> PrinterOrderDispatcher::dispatchKitchen(PrintContext context,
                                                                                KitchenDispatch request)
{
    const PrinterTopologyState topology = co_await whileAlive(this, _environment.topology());
    // Must come before the request is moved into either route below.
    QList<KitchenDocketItemPayload> items =
        _extractKitchenItems(request.cartItems, request.checkoutResult, request.orderDetail);
    // Any mode other than multi prints a single docket.
    if (topology.activeConfig.kitchenRoutingMode == KitchenRoutingMode::multi) {
        co_return co_await _dispatchMulti(context, std::move(request), topology, std::move(items));
    }
    co_return co_await _dispatchSingle(context, std::move(request), topology, std::move(items));
}

// Folds a whole dispatch into one result. The title serves only when no docket came back;
// otherwise the chosen result keeps its own.
QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_kitchenOf(PrintContext context, KitchenDispatch request,
                                                                    QString title)
{
    const QList<PrintDispatchResult> results = co_await dispatchKitchen(context, std::move(request));
    co_return _consolidateResults(results, title);
}

// The sources are tried in rank order and never merged, so a line present in two of them prints
// once: live cart, then order detail, then the checkout's receipt, then its cart lines. With none
// of them the list is empty.
QList<KitchenDocketItemPayload> PrinterOrderDispatcher::_extractKitchenItems(
    const QList<CartItem>& cartItems, const std::optional<CheckoutResult>& checkoutResult,
    const std::optional<OrderDetail>& orderDetail) const
{
    QList<KitchenDocketItemPayload> items;
    if (!cartItems.isEmpty()) {
        for (const CartItem& item : cartItems) {
            items.append(KitchenDocketItemPayload::fromCartItem(item));
        }
        return items;
    }
    if (orderDetail && !orderDetail->cart.isEmpty()) {
        for (const OrderItemDetail& line : orderDetail->cart) {
            items.append(KitchenDocketItemPayload::fromOrderItemDetail(line));
        }
        return items;
    }
    if (!checkoutResult) {
        return items;
    }
    const std::optional<Json>& receipt = checkoutResult->receiptData;
    // The order of these tests matters: the key is asked for only on an object, and read only once
    // it is known to exist.
    const bool hasReceiptItems =
        receipt && receipt->is_object() && receipt->contains("items") && receipt->at("items").is_array();
    // An items array ends the search even when it is empty; the cart lines below are used only
    // when there is no such array.
    if (hasReceiptItems) {
        for (const Json& element : receipt->at("items")) {
            if (element.is_object()) {
                items.append(KitchenDocketItemPayload::fromJson(element));
            }
        }
        return items;
    }
    // An offline checkout has no receipt data: its own cart lines make the docket.
    for (const Json& line : checkoutResult->cartLines) {
        // Entries that aren't objects are skipped. The rest go through CartItem, so they are
        // converted the same way as live cart lines.
        if (line.is_object()) {
            items.append(KitchenDocketItemPayload::fromCartItem(CartItem::fromJson(line)));
        }
    }
    return items;
}

// Called once per docket. The request is only read, so a multi dispatch can reuse it for every
// station.
KitchenDocketPayload PrinterOrderDispatcher::_resolveKitchenPayload(const KitchenDispatch& request, QString stationName,
                                                                    QList<KitchenDocketItemPayload> items) const
{
    KitchenDocketPayload docket;
    docket.stationName = std::move(stationName);
    docket.orderNumber =
        request.orderNumber.value_or(request.checkoutResult ? request.checkoutResult->orderNumber : QString());
    // "dinein" only where the caller knows no type at all.
    const bool hasOrderType = request.orderType && !request.orderType->isEmpty();
    docket.orderType = hasOrderType ? *request.orderType : QStringLiteral("dinein");
    docket.tableNumber = request.tableNumber;
    // The order's table fills in only for an absent number; an empty string from the caller is
    // kept.
    if (!docket.tableNumber && request.orderDetail) {
        docket.tableNumber = request.orderDetail->tableNumber();
    }
    // Without a round number the docket counts as round 1.
    docket.roundNumber = request.roundNumber.value_or(1);
    // Taken per docket, so dockets of one dispatch can carry different times when an earlier send
    // took a while.
    docket.printTime = _clock.now();
    docket.items = std::move(items);
    docket.isReprint = request.isReprint;
    return docket;
}

// Always yields exactly one result, whether or not a printer is selected.
QCoro::Task<QList<PrintDispatchResult>> PrinterOrderDispatcher::_dispatchSingle(PrintContext context,
                                                                                KitchenDispatch request,
                                                                                PrinterTopologyState topology,
                                                                                QList<KitchenDocketItemPayload> items)
{
    const std::optional<DiscoveredPrinter> printer = topology.selectedBaseKitchenPrinter();
    if (!printer) {
        co_return QList{PrintDispatchResult::notConfigured(QStringLiteral("Kitchen Docket"), noBaseKitchenPrinter,
                                                           PrinterRoleSlot::kitchen)};
    }
    KitchenDocketPayload docket = _resolveKitchenPayload(request, QStringLiteral("KITCHEN"), std::move(items));
    // Reads the order number before the docket is moved away; order 1042 gives "Kitchen Docket
    // (1042)".
    const QString title = QStringLiteral("Kitchen Docket (%1)").arg(docket.orderNumber);
    const PrintDispatchResult result =
        co_await _sendDocket(context, std::move(docket), *printer, title, PrinterRoleSlot::kitchen);
    co_return QList{result};
}

// Sorts all lines first, then prints. Burger (grill), latte (bar), fries (grill) and an unknown
// item give a grill docket with burger and fries, a bar docket with the latte and a base docket
// with the rest: three results in that order. No lines at all give an empty list.
QCoro::Task<QList<PrintDispatchResult>> PrinterOrderDispatcher::_dispatchMulti(PrintContext context,
                                                                               KitchenDispatch request,
                                                                               PrinterTopologyState topology,
                                                                               QList<KitchenDocketItemPayload> items)
{
    // Without a loaded topology there are no stations, so every line ends up on the base docket.
    const QList<PrepStationModel> stations =
        topology.topology ? topology.topology->prepStations : QList<PrepStationModel>{};
    const QList<MenuItem> menu = _environment.menuItems();
    QList<StationGroup> groups;
    QList<KitchenDocketItemPayload> unrouted;
    for (const KitchenDocketItemPayload& item : items) {
        const std::optional<QList<qint64>> categories = categoriesOf(item.name, menu);
        const PrepStationModel* station = categories ? stationFor(*categories, stations) : nullptr;
        if (station == nullptr) {
            unrouted.append(item);
            continue;
        }
        // Grouped by station id, not name, so two stations sharing a name keep separate dockets.
        // Groups stand in the order their first lines came.
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [station](const StationGroup& g) { return g.station.id == station->id; });
        if (group != groups.end()) {
            group->items.append(item);
        } else {
            groups.append({*station, {item}});
        }
    }

    QList<PrintDispatchResult> results;
    // One station after another: two stations on one printer print in order.
    for (StationGroup& group : groups) {
        const QString name = group.station.name;
        const std::optional<DiscoveredPrinter> printer = printerOfStation(group.station, topology);
        // The base printer was already tried as fallback, so nothing is left for this station. Its
        // lines are reported here, not added to the base docket, and the other stations still
        // print.
        if (!printer) {
            results.append(PrintDispatchResult::notConfigured(
                QStringLiteral("Station Ticket: %1").arg(name),
                QStringLiteral("No printer configured for prep station: %1").arg(name), PrinterRoleSlot::station));
            continue;
        }
        KitchenDocketPayload docket = _resolveKitchenPayload(request, name, std::move(group.items));
        const QString title = QStringLiteral("Station Docket: %1 (%2)").arg(name, docket.orderNumber);
        results.append(co_await _sendDocket(context, std::move(docket), *printer, title, PrinterRoleSlot::station));
    }
    if (unrouted.isEmpty()) {
        co_return results;
    }
    // Built before the printer is checked, because the title needs its order number even when only
    // a missing printer is reported.
    KitchenDocketPayload docket = _resolveKitchenPayload(request, QStringLiteral("BASE KITCHEN"), std::move(unrouted));
    const QString title = QStringLiteral("Base Kitchen Docket (%1)").arg(docket.orderNumber);
    const std::optional<DiscoveredPrinter> base = topology.selectedBaseKitchenPrinter();
    if (!base) {
        // Lines no station takes and no base printer catches are still told to the caller.
        results.append(PrintDispatchResult::notConfigured(title, noBaseKitchenPrinter, PrinterRoleSlot::kitchen));
        co_return results;
    }
    results.append(co_await _sendDocket(context, std::move(docket), *base, title, PrinterRoleSlot::kitchen));
    co_return results;
}

QCoro::Task<PrintDispatchResult> PrinterOrderDispatcher::_sendDocket(PrintContext context, KitchenDocketPayload docket,
                                                                     DiscoveredPrinter printer, QString title,
                                                                     PrinterRoleSlot slot)
{
    // Encoded per docket, since each printer may have its own paper width; the width is read
    // before the printer is moved on.
    QByteArray bytes = EscPosReceiptEncoder::generateKitchenDocket(docket, printer.paperWidth);
    co_return co_await _sendAndReport(context, std::move(bytes), std::move(title), std::move(printer), slot);
}

PrintDispatchResult PrinterOrderDispatcher::_consolidateResults(const QList<PrintDispatchResult>& results,
                                                                const QString& title)
{
    // Happens when a multi dispatch had no lines to print.
    if (results.isEmpty()) {
        return PrintDispatchResult::notConfigured(
            title, QStringLiteral("No tickets were dispatched for %1.").arg(title), PrinterRoleSlot::kitchen);
    }
    // One failure outweighs any successes, and only the first is returned: success, failure B,
    // failure C gives B. When all succeeded, the first docket's result stands for the rest.
    const auto failed = std::find_if(results.cbegin(), results.cend(),
                                     [](const PrintDispatchResult& result) { return !result.isSuccess(); });
    return failed != results.cend() ? *failed : results.first();
}
