/*
 * Times how long LocalCatalogRepository takes to read a cached menu back from the local database.
 * Small builders make the option groups, items and categories; a fixture writes them once through
 * cacheCatalog, and the timed loop then calls getCachedCatalog again and again on that same store.
 * Each pass hands its own measured time to the benchmark library and keeps it as a sample for the
 * closing report.
 */
#include "core/storage/local_database_service.h"
#include "pos/repositories/local_catalog_repository.h"
#include "support/run_length.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int cachedItems = 2'000;
constexpr int categoryCount = 40;

// Builds one group in the JSON shape MenuOption::fromJson reads. Value ids are the group id times
// ten plus the position, so group 18 with two values gets 180 and 181; more than ten values would
// run into the next group's ids. The first value is free and the default.
Json optionGroup(int id, const char* name, const char* displayType, bool isRequired, int valueCount)
{
    Json values = Json::array();
    for (int value = 0; value < valueCount; ++value) {
        values.push_back({{"option_value_id", id * 10 + value},
                          {"name", QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value + 1).toStdString()},
                          {"price", value * 60.0},
                          {"is_default", value == 0}});
    }
    return {{"menu_option_id", id},        {"option_id", id % 16},       {"option_name", name},
            {"display_type", displayType}, {"is_required", isRequired},  {"min_selected", isRequired ? 1 : 0},
            {"max_selected", valueCount},  {"values", std::move(values)}};
}

// The option groups of the seed menu's nine dishes, in turn: a size and a
// spice level, a spice level, extras, none, extra butter, none, none, sugar, none.
QList<MenuOption> optionGroups(int index)
{
    Json groups = Json::array();
    // Ids index * 2 and index * 2 + 1 leave room for two groups per dish without a clash: dish 9
    // takes 18 and 19, dish 10 starts at 20.
    switch (index % 9) {
    case 0:
        groups.push_back(optionGroup(index * 2, "Size", "radio", true, 2));
        groups.push_back(optionGroup(index * 2 + 1, "Spice Level", "radio", true, 3));
        break;
    case 1:
        groups.push_back(optionGroup(index * 2, "Spice Level", "radio", true, 3));
        break;
    case 2:
        groups.push_back(optionGroup(index * 2, "Extras", "checkbox", false, 2));
        break;
    case 4:
        groups.push_back(optionGroup(index * 2, "Extra Butter", "quantity", false, 1));
        break;
    case 7:
        groups.push_back(optionGroup(index * 2, "Sugar", "select", false, 2));
        break;
    default:
        break;
    }
    QList<MenuOption> options;
    for (const Json& group : groups) {
        options.append(MenuOption::fromJson(group));
    }
    return options;
}

// A large menu: 2,000 items in 40 categories, each with a description and a
// picture link, five in nine with option groups as in the seed menu, a few sold out.
QList<MenuItem> menu()
{
    QList<MenuItem> items;
    items.reserve(cachedItems);
    for (int index = 0; index < cachedItems; ++index) {
        MenuItem item;
        item.id = 10'000 + index;
        // Names count down while ids count up, from Dish 2000 at id 10000 to Dish 1 at id 11999,
        // so insertion order is not name order.
        item.name = QStringLiteral("Dish %1").arg(cachedItems - index);
        item.description = QStringLiteral("Slow-cooked in a clay pot with tomato, ginger and green chilli");
        item.price = 350.0 + index % 40 * 25;
        item.sku = QStringLiteral("SKU-%1").arg(index);
        item.priority = index % 7;
        item.categoryIds = {1 + index % categoryCount};
        item.isAvailable = index % 50 != 0;
        item.thumb = QStringLiteral("https://cdn.kestro-pos.example/menu/%1.jpg").arg(index);
        item.options = optionGroups(index);
        items.append(item);
    }
    return items;
}

QList<CategoryModel> categories()
{
    QList<CategoryModel> list;
    for (int index = 1; index <= categoryCount; ++index) {
        list.append(CategoryModel{index, QStringLiteral("Category %1").arg(index),
                                  QStringLiteral("category-%1").arg(index), index});
    }
    return list;
}

struct CachedMenuFixture {
    // Members are built in this order and destroyed in reverse, so the scratch folder is there
    // before the database and outlives it.
    bench::ScratchFolder folder;
    LocalDatabaseService database;
    LocalCatalogRepository catalog{database};

    CachedMenuFixture() { QCoro::waitFor(catalog.cacheCatalog({}, {}, categories(), menu())); }
};

// What the register does at start while offline: read the whole cached
// catalogue back as records, sorted for the screen.
void BM_ReadCachedCatalogOffline(benchmark::State& state)
{
    CachedMenuFixture fixture;
    std::vector<qint64> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto catalog = QCoro::waitFor(fixture.catalog.getCachedCatalog());
        // The clock is read before the size check, so only the read is timed. A catalogue of the
        // wrong size stops the loop before its time is recorded.
        const qint64 elapsed = timer.nsecsElapsed();
        if (!catalog.has_value() || catalog->menus.size() != cachedItems) {
            state.SkipWithError("the cached catalogue did not come back whole");
            break;
        }
        benchmark::DoNotOptimize(catalog);
        // The library wants seconds: 5,000,000 ns becomes 0.005.
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
        samples.push_back(elapsed);
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMillisecond);
}
BENCHMARK(BM_ReadCachedCatalogOffline)
    ->Iterations(bench::iterations(100))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
