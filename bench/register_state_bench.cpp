// The register's state holders on a busy ticket and a large menu: ringing up
// an item, recomputing the suggestions and filtering the catalogue grid.
#include "core/models/menu_item.h"
#include "core/utils/clock.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/upsell_recommendations_notifier.h"
#include "support/sample_report.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int ticketLines = 50;
constexpr int menuSize = 2000;
constexpr int affinityRowsPerItem = 20;
constexpr int categories = 40;

// Every field is derived from the id, so two calls with the same id build the same item, and the
// merging benchmark relies on that. Item 149 is "Item 149 Tikka" at 250 + 149 = 399 in category 1
// + 149 % 40 = 30. Multiples of 7 are named "Karahi" and multiples of 50 are unavailable.
MenuItem menuItem(int id)
{
    MenuItem item;
    item.id = id;
    item.name =
        QStringLiteral("Item %1 %2").arg(id).arg(id % 7 == 0 ? QStringLiteral("Karahi") : QStringLiteral("Tikka"));
    item.sku = QStringLiteral("SKU-%1").arg(id);
    item.description = QStringLiteral("House special number %1").arg(id);
    item.price = 250 + id % 400;
    item.priority = id % 10;
    item.categoryIds = {1 + id % categories};
    item.isAvailable = id % 50 != 0;
    return item;
}

// The second option's id cycles through 2, 3 and 4 with the argument, so neighbouring lines differ
// in their options as well as in their item.
QList<SelectedOption> optionsOf(int id)
{
    return {SelectedOption{1, QStringLiteral("Size"), QStringLiteral("Large"), 120.5, 1},
            SelectedOption{2 + id % 3, QStringLiteral("Extras"), QStringLiteral("Cheese"), 45.25, 2}};
}

// A dine-in ticket of 50 lines with options, a percentage coupon, a flat
// manual discount and tax.
class BusyTicket {
public:
    BusyTicket()
    {
        // Tax, order type and lines are in place before the coupon and the manual discount are
        // applied to them.
        _cart.setTaxFromBootstrap({{"is_tax_enabled", true}, {"cash_tax_rate", 16}, {"card_tax_rate", 5}});
        _cart.setOrderType(QStringLiteral("dinein"));
        for (int line = 0; line < ticketLines; ++line) {
            // Items 100 to 149, each with the options of its line number. The merging benchmark
            // rebuilds the last of these pairs, so both places must change together.
            _cart.addItem(menuItem(100 + line), optionsOf(line), std::nullopt, 1 + line % 4);
        }
        _cart.applyCoupon(AppliedCoupon{QStringLiteral("SAVE10"), 10, QStringLiteral("P")});
        AppliedManualDiscount discount;
        discount.valueEntered = 150;
        _cart.applyManualDiscount(discount);
    }

    CartNotifier& cart() { return _cart; }

private:
    SystemClock _clock;
    qint64 _microseconds = 1741496700000000;
    // Declared last because its initialiser uses the two members above. The lambda captures this
    // object's address and yields a new, higher number at each call, starting at 1741496700000001;
    // a copied or moved ticket would still count on the old object.
    CartNotifier _cart{_clock, [this] { return ++_microseconds; }};
};

// What the cart panel reads after every tap.
void readEveryTotal(const CartState& ticket)
{
    // DoNotOptimize keeps the compiler from dropping a total whose result nobody uses.
    benchmark::DoNotOptimize(ticket.subtotal());
    benchmark::DoNotOptimize(ticket.couponDiscountAmount());
    benchmark::DoNotOptimize(ticket.manualDiscountAmount());
    benchmark::DoNotOptimize(ticket.totalDiscounts());
    benchmark::DoNotOptimize(ticket.taxableAmount());
    benchmark::DoNotOptimize(ticket.taxAmount());
    benchmark::DoNotOptimize(ticket.totalPayable());
    benchmark::DoNotOptimize(ticket.totalItemsCount());
}

// A tap on an item already on the ticket, with the same options: its line
// grows.
void BM_AddItemMergingOnABusyTicket(benchmark::State& loop)
{
    BusyTicket ticket;
    const MenuItem item = menuItem(100 + ticketLines - 1);
    const QList<SelectedOption> options = optionsOf(ticketLines - 1);
    std::vector<qint64> samples;
    for (auto _ : loop) {
        QElapsedTimer timer;
        timer.start();
        ticket.cart().addItem(item, options);
        readEveryTotal(ticket.cart().state());
        // The elapsed time is read before push_back runs, so growth of the vector stays out of the
        // sample.
        samples.push_back(timer.nsecsElapsed());
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMicrosecond);
}
BENCHMARK(BM_AddItemMergingOnABusyTicket);

// A tap on an item not on the ticket: a 51st line, searched past all 50. The
// line is taken off again outside the timing.
void BM_AddItemAppendingToABusyTicket(benchmark::State& loop)
{
    BusyTicket ticket;
    // Id 2001 lies outside the ticket's 100 to 149, so no line can match it.
    const MenuItem item = menuItem(menuSize + 1);
    std::vector<qint64> samples;
    for (auto _ : loop) {
        QElapsedTimer timer;
        timer.start();
        ticket.cart().addItem(item);
        readEveryTotal(ticket.cart().state());
        samples.push_back(timer.nsecsElapsed());
        // Puts the ticket back to 50 lines. Without this the next pass would find the item already
        // there and measure a merge. The library's own loop time includes the removal, but the
        // reported samples do not.
        ticket.cart().removeItem(ticket.cart().state().items.last().lineId);
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMicrosecond);
}
BENCHMARK(BM_AddItemAppendingToABusyTicket);

// 2,000 items in 40 categories; each item has 20 companions.
CatalogState largeCatalogue()
{
    CatalogState catalog;
    for (int category = 1; category <= categories; ++category) {
        // Ids 1 to 40 are the values menuItem assigns, which gives each category 50 of the 2,000
        // items.
        catalog.categories.append(CategoryModel{category, QStringLiteral("Category %1").arg(category), {}, category});
    }
    for (int id = 1; id <= menuSize; ++id) {
        catalog.menus.append(menuItem(id));
        QList<Json> rows;
        for (int row = 0; row < affinityRowsPerItem; ++row) {
            // The remainder keeps companions within 1 to 2,000. Item 1 gets 32, 129, 226 and so
            // on; as 97 shares no factor with 2,000, the 20 rows of an item name 20 different
            // companions.
            rows.append(Json{{"menu_id", 1 + (id * 31 + row * 97) % menuSize},
                             {"co_orders", 1 + row},
                             {"attach_rate", 0.05 * (row % 10)},
                             {"reason", row % 2 == 0 ? "Frequently ordered together" : "Guests add it"}});
        }
        catalog.affinities.insert(id, rows);
    }
    for (int rank = 0; rank < 20; ++rank) {
        // Ids run 1, 14, 27 up to 248 with counts falling from 500 to 481. Four of them, 105, 118,
        // 131 and 144, are already on the busy ticket.
        catalog.bestsellers.append(Json{{"menu_id", 1 + rank * 13}, {"order_count", 500 - rank}});
    }
    return catalog;
}

void BM_SuggestionsForABusyTicketOverALargeMenu(benchmark::State& loop)
{
    BusyTicket ticket;
    const CatalogState catalog = largeCatalogue();
    std::vector<qint64> samples;
    for (auto _ : loop) {
        QElapsedTimer timer;
        timer.start();
        // Ticket and catalogue are built before the loop and not changed in it, so each pass works
        // on the same input.
        benchmark::DoNotOptimize(UpsellRecommendationsNotifier::recommend(ticket.cart().state(), catalog));
        samples.push_back(timer.nsecsElapsed());
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMicrosecond);
}
BENCHMARK(BM_SuggestionsForABusyTicketOverALargeMenu);

void BM_FilteredMenusWithSearchAndCategory(benchmark::State& loop)
{
    CatalogState catalog = largeCatalogue();
    // The query differs from the "Karahi" in the names by its case and its outer spaces. Category
    // 7 holds the ids with id % 40 == 6, and seven of those are also multiples of 7: 126, 406,
    // 686, 966, 1246, 1526 and 1806.
    catalog.searchQuery = QStringLiteral(" karahi ");
    catalog.selectedCategoryId = 7;
    std::vector<qint64> samples;
    for (auto _ : loop) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(catalog.filteredMenus());
        samples.push_back(timer.nsecsElapsed());
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMillisecond);
}
BENCHMARK(BM_FilteredMenusWithSearchAndCategory);

} // namespace
