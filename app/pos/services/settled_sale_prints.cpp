/*
 * Turns a completed checkout into at most two print jobs and runs them one at a time through the
 * dispatcher. start() reduces the ticket to a KitchenShare and detaches print(), which picks the
 * jobs from the settings and awaits each in turn.
 */
#include "pos/services/settled_sale_prints.h"

#include "core/models/cart_state.h"
#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/services/automatic_print.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include <vector>

namespace {

const QString source = QStringLiteral("SettledSalePrints");

// One document: its failure is logged and never stops the next.
QCoro::Task<> printOne(PrinterOrderDispatcher& dispatcher, CheckoutPrintJob job)
{
    const PrintOrderType type = job.type;
    AutomaticPrint::Print print = [&dispatcher, job] { return dispatcher.print(job); };
    co_await AutomaticPrint::run(source, type, std::move(print));
}

} // namespace

SettledSalePrints::SettledSalePrints(PrinterOrderDispatcher& dispatcher, const Notifier<PosSettingsModel>& settings)
    : _dispatcher(dispatcher)
    , _settings(settings)
{
}

KitchenShare KitchenShare::of(const CartState& ticket)
{
    KitchenShare share;
    share.hasRounds = ticket.hasFiredItems();
    share.newLines = ticket.unsentItems();
    const std::map<qint64, QList<CartItem>> rounds = ticket.firedRoundsGrouped();
    // The map's keys ascend, so its last entry is the highest round: rounds 1 and 3 give 4.
    // Without rounds the default of 1 stays.
    if (!rounds.empty()) {
        share.nextRound = rounds.rbegin()->first + 1;
    }
    return share;
}

void SettledSalePrints::start(const CheckoutResult& result, const CartState& ticket)
{
    // print() takes both arguments by value, so the detached coroutine holds no reference to the
    // caller's result or ticket.
    runDetached(print(result, KitchenShare::of(ticket)), source);
}

QCoro::Task<> SettledSalePrints::print(CheckoutResult result, KitchenShare kitchen)
{
    // The settings of the moment the sale completed decide.
    std::vector<CheckoutPrintJob> jobs;
    if (_settings.state().autoPrintCustomerInvoice) {
        jobs.push_back(CheckoutPrintJob{result, PrintOrderType::receipt});
    }
    // Read before the first wait, so a change made while the receipt prints cannot alter this
    // choice.
    if (_settings.state().autoPrintKitchenDocket) {
        if (!kitchen.hasRounds) {
            // A ticket that has rounds but no unsent lines gets no docket.
            jobs.push_back(CheckoutPrintJob{result, PrintOrderType::kitchenDocket});
        } else if (!kitchen.newLines.isEmpty()) {
            jobs.push_back(
                CheckoutPrintJob{result, PrintOrderType::kitchenDocket, kitchen.newLines, kitchen.nextRound});
        }
    }
    for (CheckoutPrintJob& job : jobs) {
        co_await whileAlive(this, printOne(_dispatcher, std::move(job)));
    }
}
