#include "checkout_fixture.h"
#include "core/models/menu_item.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/services/printer/dispatch/printing_fixture.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/loop_gap_meter.h"
#include "support/run_length.h"
#include "support/wait_until.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// Prints wait on real timers; the time of day stands still.
test::FrozenTimeClock& realTimers()
{
    static test::FrozenTimeClock clock(QDateTime(QDate(2025, 3, 9), QTime(10, 5)));
    return clock;
}

Json printerJson(qint64 id, quint16 port)
{
    return Json{{"id", id},
                {"server_id", id},
                {"name", "Printer " + std::to_string(id)},
                {"transport", "network"},
                {"ip_address", "127.0.0.1"},
                {"port", port},
                {"paper_width_cols", 64}};
}

// A ticket of the seed's menu at the checkout, its receipt printer and its
// kitchen printer capture printers on loopback.
class SettleFixture : public test::CheckoutFixture {
public:
    SettleFixture()
        : CheckoutFixture(&realTimers())
    {
        _backend.setReply(
            QStringLiteral("GET"), QStringLiteral("/printers/topology"),
            {200,
             Json{{"success", true},
                  {"data",
                   Json{{"available_printers",
                         Json::array({printerJson(11, _cashier.port()), printerJson(12, _kitchen.port())})},
                        {"prep_stations", Json::array()},
                        {"terminal_config",
                         Json{{"cashier_printer_id", 11},
                              {"base_kitchen_printer_id", 12},
                              {"kitchen_routing_mode", "single"}}}}}}});
    }

    // Rings up the ticket, settles it with a quick amount, then waits for its
    // receipt and its docket.
    void settleAndPrint()
    {
        add(test::karahi);
        add(test::naan, 2);
        add(test::lemonade, 2);
        const qsizetype printed = _kitchen.jobs().size();
        const auto stage = openStage();
        stage->chooseQuickAmount(5000);
        test::await(stage->submit());
        for (const test::CapturePrinter* printer : {&_cashier, &_kitchen}) {
            test::waitUntil(printer, &test::CapturePrinter::jobFinished,
                            [printer, printed] { return printer->jobs().size() > printed; });
        }
    }

    bool hasPrintedBoth(qsizetype sales) const
    {
        return _cashier.jobs().size() == sales && _kitchen.jobs().size() == sales;
    }

    void TestBody() override { }

private:
    test::CapturePrinter _cashier;
    test::CapturePrinter _kitchen;
};

// The second settle of a four-line cash sale in a session (the first one
// also builds the orders hub, the printer topology and the dispatcher),
// against the back end on loopback, with its automatic receipt and docket;
// "longest_stall_ms" is the longest time the event loop did not turn from the
// press to the docket's last byte, over all settles, and "median_stall_ms" the
// median of each settle's longest (a loaded machine preempts the process now
// and then).
void BM_SettleWithAutomaticPrints(benchmark::State& state)
{
    std::vector<double> stallsMs;
    bool hasPrinted = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<SettleFixture>();
        fixture->settleAndPrint();
        state.ResumeTiming();
        const LoopGapMeter meter;
        fixture->settleAndPrint();
        stallsMs.push_back(meter.longestGapMs());
        hasPrinted = hasPrinted && fixture->hasPrintedBoth(2);
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    std::sort(stallsMs.begin(), stallsMs.end());
    state.counters["longest_stall_ms"] = stallsMs.empty() ? 0 : stallsMs.back();
    state.counters["median_stall_ms"] = stallsMs.empty() ? 0 : stallsMs[stallsMs.size() / 2];
    state.counters["printed_both"] = hasPrinted ? 1 : 0;
}

} // namespace

BENCHMARK(BM_SettleWithAutomaticPrints)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(20));
