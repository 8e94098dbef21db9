#include "core/storage/local_database_service.h"
#include "pos/repositories/local_catalog_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int cachedItems = 2'000;
constexpr int categoryCount = 40;

// The application-support folder of the benchmark: a fresh temporary folder.
class ScratchFolder {
public:
    ScratchFolder() { qputenv("XDG_DATA_HOME", _dir.path().toUtf8()); }

private:
    QTemporaryDir _dir;
};

// A size group and an extras group, as most dishes of the seed menu carry.
QList<MenuOption> optionGroups(int index)
{
    const Json groups = Json::array({
        {{"menu_option_id", index * 2},
         {"option_id", 11},
         {"option_name", "Size"},
         {"display_type", "radio"},
         {"is_required", true},
         {"min_selected", 1},
         {"max_selected", 1},
         {"values",
          {{{"option_value_id", 1001}, {"name", "Half"}, {"price", 0.0}, {"is_default", true}},
           {{"option_value_id", 1002}, {"name", "Full"}, {"price", 1300.0}, {"is_default", false}}}}},
        {{"menu_option_id", index * 2 + 1},
         {"option_id", 13},
         {"option_name", "Extras"},
         {"display_type", "checkbox"},
         {"is_required", false},
         {"min_selected", 0},
         {"max_selected", 2},
         {"values",
          {{{"option_value_id", 2001}, {"name", "Raita"}, {"price", 120.0}, {"is_default", false}},
           {{"option_value_id", 2002}, {"name", "Salad"}, {"price", 150.0}, {"is_default", false}},
           {{"option_value_id", 2003}, {"name", "Chutney"}, {"price", 60.0}, {"is_default", false}}}}},
    });
    QList<MenuOption> options;
    for (const Json& group : groups) {
        options.append(MenuOption::fromJson(group));
    }
    return options;
}

// A large menu: 2,000 items in 40 categories, each with a description, a
// picture link and two option groups, a few of them sold out.
QList<MenuItem> menu()
{
    QList<MenuItem> items;
    items.reserve(cachedItems);
    for (int index = 0; index < cachedItems; ++index) {
        MenuItem item;
        item.id = 10'000 + index;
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
        list.append(CategoryModel{index, QStringLiteral("Category %1").arg(index), QStringLiteral("category-%1").arg(index), index});
    }
    return list;
}

struct CachedMenuFixture {
    ScratchFolder folder;
    LocalDatabaseService database;
    LocalCatalogRepository catalog{database};

    CachedMenuFixture() { QCoro::waitFor(catalog.cacheCatalog({}, {}, categories(), menu())); }
};

// What the register does at start while offline: read the whole cached
// catalogue back as records, sorted for the screen.
void BM_ReadCachedCatalogOffline(benchmark::State& state)
{
    CachedMenuFixture fixture;
    std::vector<double> milliseconds;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto catalog = QCoro::waitFor(fixture.catalog.getCachedCatalog());
        const qint64 elapsed = timer.nsecsElapsed();
        if (!catalog.has_value() || catalog->menus.size() != cachedItems) {
            state.SkipWithError("the cached catalogue did not come back whole");
            break;
        }
        benchmark::DoNotOptimize(catalog);
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
        milliseconds.push_back(static_cast<double>(elapsed) / 1e6);
    }
    if (milliseconds.empty()) {
        return;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p95_ms"] = milliseconds[milliseconds.size() * 95 / 100];
    state.counters["max_ms"] = milliseconds.back();
}
BENCHMARK(BM_ReadCachedCatalogOffline)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
