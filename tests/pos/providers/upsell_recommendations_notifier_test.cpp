/*
 * Checks the upsell suggestions for a ticket: companions of its items come first, heaviest first,
 * and bestsellers fill the list up to six. The rules are tested on the static recommend function
 * with a hand-built cart and catalogue, one table row per rule. The last test uses the whole
 * register and shows that the holder publishes a new list as soon as the catalogue changes.
 */
#include "pos/providers/upsell_recommendations_notifier.h"

#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/register_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// The parts of a recommendation the table checks, reduced to values that compare directly; the
// defaulted operator compares attach rates exactly.
struct Suggested {
    qint64 itemId;
    double attachRate;
    QString reason;

    bool operator==(const Suggested&) const = default;
};

void PrintTo(const Suggested& suggested, std::ostream* out)
{
    *out << "{" << suggested.itemId << ", " << suggested.attachRate << ", " << suggested.reason.toStdString() << "}";
}

MenuItem item(qint64 id, bool isAvailable = true)
{
    MenuItem menu;
    menu.id = id;
    menu.isAvailable = isAvailable;
    return menu;
}

CartItem line(qint64 menuId)
{
    CartItem cartLine;
    cartLine.menuId = menuId;
    return cartLine;
}

// menu_id is written last, so it wins over a menu_id in fields.
Json companion(qint64 itemId, Json fields = Json::object())
{
    fields["menu_id"] = itemId;
    return fields;
}

Json bestseller(qint64 itemId)
{
    return {{"menu_id", itemId}};
}

struct UpsellCase {
    const char* name;
    QList<qint64> ticket;
    // Keyed by the ticket item that the companions belong to.
    QMap<qint64, QList<Json>> affinities;
    QList<Json> bestsellers;
    QList<Suggested> expected;
};

// Items 1 to 12 are loaded; 9 is sold out.
TEST(UpsellRecommendations, CompanionsStrongestFirstThenBestsellersUpToSix)
{
    CatalogState catalog;
    for (qint64 id = 1; id <= 12; ++id) {
        catalog.menus.append(item(id, id != 9));
    }
    const QString popular = QStringLiteral("Popular store favorite");
    // Worked rows: item 3 weighs 2.0 + 1.5 = 3.5 and so comes before item 4 with 3.0, shown with
    // the higher attach rate, 0.4. Item 1 stands twice on that ticket but counts once; counted
    // twice, 4 would reach 6.0 against 5.5 and lead. In the orders row, 2 orders at 0.8 come
    // before 10 at 0.05. Six is the limit for filling with bestsellers, not for companions: seven
    // companions are all listed.
    const UpsellCase cases[] = {
        {"empty ticket: the first six eligible bestsellers",
         {},
         {},
         {bestseller(9), bestseller(99), bestseller(0), bestseller(2), bestseller(3), bestseller(4), bestseller(5),
          bestseller(6), bestseller(7), bestseller(8)},
         {{2, 0, popular}, {3, 0, popular}, {4, 0, popular}, {5, 0, popular}, {6, 0, popular}, {7, 0, popular}}},
        {"a companion of two ticket items is listed once with both weights",
         {1, 2, 1},
         {{1,
           {companion(3, {{"score", 2.0}, {"attach_rate", 0.2}, {"reason", "With karahi"}}),
            companion(4, {{"score", 3.0}, {"attach_rate", 0.5}, {"reason", "Cools the spice"}})}},
          {2, {companion(3, {{"score", 1.5}, {"attach_rate", 0.4}, {"reason", "With kebab"}})}}},
         {},
         {{3, 0.4, "With karahi; With kebab"}, {4, 0.5, "Cools the spice"}}},
        {"a reason already gathered is not repeated",
         {1, 2},
         {{1, {companion(3, {{"score", 1.0}, {"reason", "Naan with karahi"}})}},
          {2, {companion(3, {{"score", 1.0}, {"reason", "with karahi"}})}}},
         {},
         {{3, 0, "Naan with karahi"}}},
        {"weight from orders and the attach-rate floor",
         {1},
         {{1,
           {companion(3), companion(4, {{"co_orders", 10}, {"attach_rate", 0.05}}),
            companion(5, {{"co_orders", 2}, {"attach_rate", 0.8}})}}},
         {},
         {{5, 0.8, "Frequently ordered together"},
          {4, 0.05, "Frequently ordered together"},
          {3, 0, "Frequently ordered together"}}},
        {"equal weights keep the order first met",
         {1},
         {{1, {companion(5, {{"score", 1.0}}), companion(4, {{"score", 1.0}})}}},
         {},
         {{5, 0, "Frequently ordered together"}, {4, 0, "Frequently ordered together"}}},
        {"nothing on the ticket, unknown or sold out is suggested",
         {1, 2},
         {{1, {companion(2), companion(99), companion(9), companion(0)}}},
         {bestseller(1), bestseller(9), bestseller(99), bestseller(10)},
         {{10, 0, popular}}},
        {"bestsellers fill up to six, skipping companions",
         {1},
         {{1, {companion(3, {{"score", 5.0}}), companion(4, {{"score", 4.0}})}}},
         {bestseller(3), bestseller(5), bestseller(6), bestseller(7), bestseller(8), bestseller(10), bestseller(11)},
         {{3, 0, "Frequently ordered together"},
          {4, 0, "Frequently ordered together"},
          {5, 0, popular},
          {6, 0, popular},
          {7, 0, popular},
          {8, 0, popular}}},
        {"seven companions are all listed and no bestseller",
         {1},
         {{1, {companion(2), companion(3), companion(4), companion(5), companion(6), companion(7), companion(8)}}},
         {bestseller(10)},
         {{2, 0, "Frequently ordered together"},
          {3, 0, "Frequently ordered together"},
          {4, 0, "Frequently ordered together"},
          {5, 0, "Frequently ordered together"},
          {6, 0, "Frequently ordered together"},
          {7, 0, "Frequently ordered together"},
          {8, 0, "Frequently ordered together"}}},
        {"values of another kind count as absent",
         {1},
         {{1, {Json{{"menu_id", "3"}}, companion(4, {{"score", "high"}, {"reason", 7}})}}},
         {},
         {{4, 0, "Frequently ordered together"}}},
        {"custom lines name no item", {0}, {{0, {companion(3)}}}, {}, {}},
    };
    for (const UpsellCase& c : cases) {
        CartState cart;
        for (const qint64 menuId : c.ticket) {
            cart.items.append(line(menuId));
        }
        // The same catalogue serves every row: its menus stay, while affinities and bestsellers
        // are replaced so that nothing carries over.
        catalog.affinities = c.affinities;
        catalog.bestsellers = c.bestsellers;
        QList<Suggested> suggested;
        for (const UpsellRecommendation& recommendation : UpsellRecommendationsNotifier::recommend(cart, catalog)) {
            suggested.append({recommendation.item.id, recommendation.attachRate, recommendation.reason});
        }
        // EXPECT_EQ lets the remaining rows run after a failure, and the name tells which row it
        // was.
        EXPECT_EQ(suggested, c.expected) << c.name;
    }
}

TEST(UpsellRecommendations, NoCatalogueNoSuggestions)
{
    CatalogState catalog;
    // Item 1 is a bestseller but has no menu loaded, so there is nothing to suggest.
    catalog.bestsellers = {bestseller(1)};
    EXPECT_TRUE(UpsellRecommendationsNotifier::recommend(CartState{}, catalog).isEmpty());
}

class UpsellHolder : public test::RegisterFixture { };

TEST_F(UpsellHolder, SoldOutToggleDropsASuggestionAtOnce)
{
    CatalogNotifier& catalog = read(catalogProvider);
    // The menus have to be in before menus.first() is taken below.
    test::await(catalog.loadCatalog());
    CartNotifier& cart = read(cartProvider);
    const UpsellRecommendationsNotifier& upsell = read(upsellRecommendationsProvider);
    cart.addItem(catalog.state().menus.first()); // Chicken Karahi: naan, then lemonade
    ASSERT_EQ(upsell.state().size(), 3);
    ASSERT_EQ(upsell.state().first().item.id, 301);

    // A QCoro task runs at once up to its first suspension. It is not awaited yet, so the checks
    // below see the list before the back end's answer is dealt with: the sold-out item has to be
    // gone by then.
    QCoro::Task<> toggle = catalog.toggle86(301);

    EXPECT_NE(upsell.state().first().item.id, 301);
    for (const UpsellRecommendation& recommendation : upsell.state()) {
        EXPECT_NE(recommendation.item.id, 301);
    }
    // Lets the request finish while the register still exists.
    test::await(std::move(toggle));
}

} // namespace
