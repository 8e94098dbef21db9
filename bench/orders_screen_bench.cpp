// The orders hub over a day of 500 orders, wide form, offscreen: from
// a search query, a status chip or a type chip applied to the list repainted.

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "core/platform/connectivity_client.h"
#include "core/state/provider_container.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/theme/app_theme.h"
#include "engine/messenger.h"
#include "pos/presentation/screens/orders/orders_screen.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/startup_objects.h"
#include "support/fixed_link.h"
#include "support/run_length.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int shiftOrders = 500;
// Sixty rounds go through each four-entry table 15 times, so all its values carry equal weight in
// the samples.
constexpr int rounds = 60;

// Derives every field from the index, so apart from created_at the list is the same on each run.
// Order 4, for example, gets id 5004, total 450 + 148 = 598, status partially_refunded with 100
// refunded, type dinein, name "Guest 4" and table 5. Creation times step back one minute per
// order, which puts order 499 at 8 h 19 min before the start.
Json orderJson(int index)
{
    // Four types and five statuses share no common factor, so any 20 consecutive orders pair each
    // type with each status slot. Changing either length changes how many rows a chip leaves.
    static const char* const types[] = {"dinein", "collection", "delivery", "pickup"};
    static const char* const statuses[] = {"paid", "unpaid", "paid", "voided", "partially_refunded"};
    // Totals stay between 450 and 4449: index 109 gives 4033, which wraps to 33 and so to 483.
    const double total = 450 + (index * 37) % 4000;
    Json order{{"order_id", 5000 + index},
               {"total", total},
               {"amount_paid", total},
               {"payment_status", statuses[index % 5]},
               {"refunded_amount", index % 5 == 4 ? 100 : 0},
               {"order_type", types[index % 4]},
               {"customer_name", index % 3 == 0 ? std::string("Walk-In") : "Guest " + std::to_string(index)},
               {"telephone", index % 3 == 0 ? std::string() : "0300 " + std::to_string(1000000 + index)},
               {"created_at", QDateTime::currentDateTime().addSecs(-60 * index).toString(Qt::ISODate).toStdString()},
               {"elapsed_time", std::to_string(index) + " mins ago"}};
    // The same test picks types[0], so exactly the dinein orders carry a table number; the others
    // lack the key altogether.
    if (index % 4 == 0) {
        order["table_number"] = std::to_string(1 + index % 30);
    }
    return order;
}

// The back end's list of the day: 500 orders; every other call fails at once.
class ShiftBackEnd : public ApiClient {
public:
    // The reply is built once, up front, so answering a request later costs no more than copying
    // it.
    ShiftBackEnd()
    {
        Json orders = Json::array();
        for (int index = 0; index < shiftOrders; ++index) {
            orders.push_back(orderJson(index));
        }
        _orders = Json{{"success", true}, {"data", Json{{"orders", orders}}}};
    }

    // Matches on method and path alone, so the full list comes back whatever else the request
    // carries. The throw happens inside a coroutine and therefore reaches the caller when it
    // awaits the task.
    QCoro::Task<Json> send(ApiRequest request) override
    {
        if (request.method == QStringLiteral("GET") && request.path == QStringLiteral("/orders")) {
            co_return _orders;
        }
        HttpFailure failure;
        failure.kind = HttpFailureKind::connectionFailed;
        throw ApiException::fromHttpError(failure);
    }

private:
    Json _orders;
};

// A paired terminal whose day holds 500 orders, and the hub on a window of
// 1280 × 800, drawn offscreen.
class ShiftOf500 {
public:
    // The order matters: the config service needs the open preferences, the container needs all
    // the startup objects, and both overrides go in before hub() first reads ordersProvider, so
    // that the notifier works against ShiftBackEnd.
    ShiftOf500()
        : _preferencesBackend(Json{{"pos_tenant_id", 12}, {"pos_location_id", 1}, {"pos_terminal_id", "1"}})
    {
        // A constructor cannot co_await, so waitFor runs the event loop until each task has
        // finished.
        _preferences = QCoro::waitFor(PreferencesStore::open(_preferencesBackend));
        _config = QCoro::waitFor(TerminalConfigService::create(*_preferences, _credentials));
        _sealer = QCoro::waitFor(PinSealer::fromCredentialStore(_credentials));
        StartupObjects{*_preferences, _credentials, *_config, *_sealer}.bindInto(_container);
        _container.overrideWithValue(apiClientProvider, static_cast<ApiClient&>(_api));
        _container.overrideWithValue(connectivityClientProvider, _connectivity);
        // The scope is set before the refresh, so that the load waited for here already runs under
        // it.
        hub().setShiftScope(OrdersShiftScope::allToday);
        QCoro::waitFor(hub().refreshOrders());
        AppTheme::light().apply(_navigator);
        // Has to be set before show(): the widgets are then laid out and painted as usual, but no
        // window appears.
        _navigator.setAttribute(Qt::WA_DontShowOnScreen);
        _navigator.resize(1280, 800);
        // The cast is unchecked, so makeOrdersScreen must go on returning an OrdersScreen.
        _screen = static_cast<OrdersScreen*>(makeOrdersScreen(_container));
        _navigator.push(new PageRoute(_screen));
        _navigator.show();
        // Handles the events that showing the window posted, so the first sample does not pay for
        // them.
        QApplication::processEvents();
    }

    OrdersNotifier& hub() { return _container.read(ordersProvider); }
    int shown() { return _screen->list().model()->rowCount(); }

    // The time from `apply` to the list drawn again.
    qint64 timeToRepaint(const std::function<void()>& apply)
    {
        QElapsedTimer timer;
        timer.start();
        apply();
        // repaint() paints before it returns, whereas update() would only post a request and the
        // painting would fall outside the timer. Work that `apply` leaves queued is not timed; it
        // runs in settle().
        _screen->list().viewport()->repaint();
        return timer.nsecsElapsed();
    }

    // Lets the detail loads a selection started end between rounds.
    void settle() { QApplication::processEvents(); }

private:
    // Members are destroyed in reverse order, so the navigator goes first, then the container, and
    // only then the back end, services and stores they were given. Keep this order when adding a
    // member.
    bench::ScratchFolder _folder;
    InMemoryPreferencesBackend _preferencesBackend;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<PinSealer> _sealer;
    ShiftBackEnd _api;
    Messenger _messenger;
    bench::FixedLink _link{_messenger, {QStringLiteral("none")}};
    ConnectivityClient _connectivity{_messenger};
    ProviderContainer _container;
    Navigator _navigator;
    OrdersScreen* _screen = nullptr;
};

// Each benchmark builds its own terminal: widgets must be gone before the
// application is, which a terminal kept for the program's life would not be.
void measure(benchmark::State& loop, const std::function<void(OrdersNotifier& hub, int round)>& apply)
{
    ShiftOf500 orders;
    std::vector<qint64> samples;
    for (auto _ : loop) {
        for (int round = 0; round < rounds; ++round) {
            // Only this call is sampled; settle() follows outside the timer, so one round's
            // leftover events do not count towards the next.
            samples.push_back(orders.timeToRepaint([&apply, &orders, round] { apply(orders.hub(), round); }));
            orders.settle();
        }
    }
    // Read after the last round: round 59 uses entry 59 % 4 = 3, so the counter gives the row
    // count under the last value of the table.
    loop.counters["shown"] = orders.shown();
    bench::reportSamples(loop, std::move(samples), benchmark::kMillisecond);
}

void BM_SearchQueryToRepaint(benchmark::State& loop)
{
    // The texts aim at different fields of orderJson: ids from 5000 on, names such as "Guest 1"
    // and telephones starting with 0300. The table is static so that the lambda can use it without
    // a capture.
    static const QString queries[] = {QStringLiteral("50"), QStringLiteral("guest 1"), QStringLiteral("0300"),
                                      QString()};
    // Neighbouring entries differ, also from the last back to the first, so no round sets the
    // value already in force.
    measure(loop, [](OrdersNotifier& hub, int round) { hub.setSearchQuery(queries[round % 4]); });
}
BENCHMARK(BM_SearchQueryToRepaint)->Iterations(bench::iterations(1))->Unit(benchmark::kMillisecond);

void BM_StatusChipToRepaint(benchmark::State& loop)
{
    // Of the 500 orders 200 are paid, 100 unpaid and 100 voided; the 100 partially_refunded ones
    // have no entry of their own.
    static const QString statuses[] = {QStringLiteral("paid"), QStringLiteral("unpaid"), QStringLiteral("voided"),
                                       QStringLiteral("all")};
    measure(loop, [](OrdersNotifier& hub, int round) { hub.setStatusFilter(statuses[round % 4]); });
}
BENCHMARK(BM_StatusChipToRepaint)->Iterations(bench::iterations(1))->Unit(benchmark::kMillisecond);

void BM_TypeChipToRepaint(benchmark::State& loop)
{
    // Each type covers 125 orders, and nullopt stands for no type chosen. The pickup orders are
    // never selected by themselves.
    static const std::optional<QString> types[] = {QStringLiteral("dinein"), QStringLiteral("collection"),
                                                   QStringLiteral("delivery"), std::nullopt};
    measure(loop, [](OrdersNotifier& hub, int round) { hub.setOrderTypeFilter(types[round % 4]); });
}
BENCHMARK(BM_TypeChipToRepaint)->Iterations(bench::iterations(1))->Unit(benchmark::kMillisecond);

} // namespace
