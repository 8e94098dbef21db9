/*
 * Exercises the register's ticket: how lines merge, change, get taxed, are parked, recalled,
 * loaded from an order and cleared. One fixture builds a bare cart on a fixed time source and
 * calls it directly; the other takes the cart and the sign-in state from the application's
 * providers, so bootstrap data reaches the cart through its own following of them. Many tests walk
 * a table of cases, and their loops first put the cart back to a known state so that one case
 * cannot colour the next. Two canned JSON orders stand for recalled tickets, and their ids and
 * client keys are repeated in the expectations, so both must be changed together.
 */
#include "pos/providers/cart_notifier.h"

#include "core/models/order_detail.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/register_fixture.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/repositories/local_settings_repository.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QSet>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using test::karahi;
using test::naan;

// The fields run value id, option name, value name, price and quantity. Tests that merge lines
// depend on these constants differing in the value id or the quantity.
const SelectedOption half{1001, QStringLiteral("Size"), QStringLiteral("Half"), 0, 1};
const SelectedOption full{1002, QStringLiteral("Size"), QStringLiteral("Full"), 1300, 1};
const SelectedOption medium{1004, QStringLiteral("Spice Level"), QStringLiteral("Medium"), 0, 1};
const SelectedOption butter{3001, QStringLiteral("Extra Butter"), QStringLiteral("Butter Portion"), 30, 1};
// Same value id and price as `butter`; the quantity alone differs, so the case using both shows
// that quantity is part of a selection's identity.
const SelectedOption twoButters{3001, QStringLiteral("Extra Butter"), QStringLiteral("Butter Portion"), 30, 2};

// An order as the orders hub hands it over: one line already at the kitchen.
OrderDetail orderWithFiredKarahi()
{
    // Tests rely on this line loading as fired: it then refuses quantity changes and removal, and
    // takes no merge. The order id 1002, the client key and table 5 are also expected by name
    // further down.
    return OrderDetail::fromJson(Json::parse(R"({
        "order_id": 1002, "order_type": "dinein", "client_uuid": "ord_1741497600000_2",
        "customer": {"customer_id": 501, "first_name": "Imran", "table_number": 5},
        "cart": [{"id": 101, "order_menu_id": 5003, "name": "Chicken Karahi", "price": 1450.0, "quantity": 1,
                  "selected_options": [], "order_batch_id": 56, "batch_number": 1}]})"));
}

// A tab recalled before the back end numbered it: known by its client key alone.
OrderDetail offlineTab()
{
    // An order id of 0 loads as no id at all, which is why a written-off entry carrying id 0 must
    // not match this tab.
    return OrderDetail::fromJson(Json::parse(R"({
        "order_id": 0, "order_type": "dinein", "client_uuid": "ord_1741497700000_1",
        "cart": [{"id": 301, "order_menu_id": 0, "name": "Garlic Naan", "price": 150.0, "quantity": 2,
                  "selected_options": [], "batch_number": 1}]})"));
}

// GoogleTest builds a new fixture for each test, but the cases looped over inside one test share
// its `_cart`.
class CartTest : public ::testing::Test {
protected:
    test::ManualClock _clock{QDateTime(QDate(2025, 3, 9), QTime(10, 5))};
    // Nothing here advances this value, so lines added in one test are all stamped with the same
    // instant and the cart itself has to keep their ids apart.
    qint64 _microseconds = 1741496700000000;
    // Declared last because members are initialised in declaration order and the clock is handed
    // over here. The lambda reads the counter at each call rather than capturing its value.
    CartNotifier _cart{_clock, [this] { return _microseconds; }};

    // Quantities in ticket order, which shows merging in a single comparison: {2} means two
    // additions shared a line, {1, 1} that they stayed apart, and {} that nothing was added.
    QList<qint64> quantities() const
    {
        QList<qint64> quantities;
        for (const CartItem& line : _cart.state().items) {
            quantities.append(line.quantity);
        }
        return quantities;
    }

    // The fee keys are left out, so the fee and its label fall back to their defaults.
    void enableTax(double cashRate, double cardRate)
    {
        _cart.setTaxFromBootstrap({{"is_tax_enabled", true}, {"cash_tax_rate", cashRate}, {"card_tax_rate", cardRate}});
    }
};

// One row of the merge table: `ringUp` runs on a freshly cleared cart, and the quantities found
// afterwards are compared in ticket order.
struct RingUp {
    const char* name;
    std::function<void(CartNotifier&)> ringUp;
    QList<qint64> expectedQuantities;
};

// Two additions share a line when the item, the set of options with their quantities and the
// trimmed comment all agree, and the existing line has not been fired. Refused additions leave no
// line behind.
TEST_F(CartTest, MergesTheSameSelectionAndRefusesWhatCannotBeRungUp)
{
    const RingUp cases[] = {
        {"same plain item twice",
         [](CartNotifier& cart) {
             cart.addItem(karahi);
             cart.addItem(karahi);
         },
         {2}},
        {"several at once",
         [](CartNotifier& cart) {
             // The last argument is the quantity; merging adds it up, so 3 and the default 1 give
             // one line of 4.
             cart.addItem(karahi, {}, {}, 3);
             cart.addItem(karahi);
         },
         {4}},
        {"another comment",
         [](CartNotifier& cart) {
             cart.addItem(karahi, {}, QStringLiteral("no chilli"));
             cart.addItem(karahi);
         },
         {1, 1}},
        {"comment differs by blanks only",
         [](CartNotifier& cart) {
             // Comments are trimmed before they are compared, so " less oil " and "less oil" are
             // one selection.
             cart.addItem(karahi, {}, QStringLiteral(" less oil "));
             cart.addItem(karahi, {}, QStringLiteral("less oil"));
         },
         {2}},
        {"comment differs by letter case",
         [](CartNotifier& cart) {
             // Beyond trimming, the text is compared exactly: a capital letter is enough for a
             // separate line.
             cart.addItem(karahi, {}, QStringLiteral("Less oil"));
             cart.addItem(karahi, {}, QStringLiteral("less oil"));
         },
         {1, 1}},
        {"empty comment and none",
         [](CartNotifier& cart) {
             // An empty string must count as no comment, or a blank comment field would split
             // identical items over two lines.
             cart.addItem(karahi, {}, QString());
             cart.addItem(karahi);
         },
         {2}},
        {"other options",
         [](CartNotifier& cart) {
             cart.addItem(karahi, {half});
             cart.addItem(karahi, {full});
         },
         {1, 1}},
        {"same options in another order",
         [](CartNotifier& cart) {
             // Options are compared without regard to the order in which they were picked.
             cart.addItem(karahi, {half, medium});
             cart.addItem(karahi, {medium, half});
         },
         {2}},
        {"same option, other quantity",
         [](CartNotifier& cart) {
             cart.addItem(naan, {butter});
             cart.addItem(naan, {twoButters});
         },
         {1, 1}},
        {"only the fired line matches",
         [](CartNotifier& cart) {
             // The recalled karahi is already at the kitchen, so raising its quantity would change
             // what was sent. The addition opens a second line instead, giving {1, 1}.
             cart.loadFromOrderDetail(orderWithFiredKarahi());
             cart.addItem(karahi);
         },
         {1, 1}},
        {"custom lines never merge",
         [](CartNotifier& cart) {
             // Even with equal name, quantity and price, two custom entries remain two lines.
             cart.addCustomItem(std::nullopt, QStringLiteral("Extra Raita"), 1, 80);
             cart.addCustomItem(std::nullopt, QStringLiteral("Extra Raita"), 1, 80);
         },
         {1, 1}},
        {"nothing of quantity 0", [](CartNotifier& cart) { cart.addItem(karahi, {}, {}, 0); }, {}},
        {"custom: negative price or no quantity refused, free accepted",
         [](CartNotifier& cart) {
             // The price -1 and the quantity 0 are refused while the price 0 passes, so just the
             // water remains and the result is {1}.
             cart.addCustomItem(std::nullopt, QStringLiteral("Refund"), 1, -1);
             cart.addCustomItem(std::nullopt, QStringLiteral("Tea"), 0, 50);
             cart.addCustomItem(std::nullopt, QStringLiteral("Water"), 1, 0);
         },
         {1}},
    };
    for (const RingUp& c : cases) {
        // Without this, lines of the previous case, including a recalled fired one, would be
        // counted in the next.
        _cart.clearCart();
        c.ringUp(_cart);
        EXPECT_EQ(quantities(), c.expectedQuantities) << c.name;
    }
}

TEST_F(CartTest, CustomLineTakesItsNameTrimmedOrAStandIn)
{
    _cart.addCustomItem(QStringLiteral("on the side"), QStringLiteral("   "), 2, 120);
    _cart.addCustomItem(std::nullopt, QStringLiteral(" Extra Raita "), 1, 80);

    const CartItem& blank = _cart.state().items.at(0);
    EXPECT_EQ(blank.name, QStringLiteral("Custom Item"));
    // There is no catalogue item behind a custom line, hence menu id 0; `isCustom` and the id
    // prefix tell it apart.
    EXPECT_EQ(blank.menuId, 0);
    EXPECT_TRUE(blank.isCustom);
    EXPECT_EQ(blank.comment, QStringLiteral("on the side"));
    EXPECT_TRUE(blank.lineId.startsWith(QStringLiteral("custom_")));
    EXPECT_EQ(_cart.state().items.at(1).name, QStringLiteral("Extra Raita"));
}

// Line ids are the handle for changing and removing lines, so they must be unique even when the
// time source stands still between additions.
TEST_F(CartTest, FiftyLinesAtOneInstantGetFiftyIdsAndRemovingOneRemovesOne)
{
    for (int line = 0; line < 50; ++line) {
        // A different comment per seat keeps the fifty additions from merging into one line.
        _cart.addItem(karahi, {}, QStringLiteral("seat %1").arg(line));
    }
    QSet<QString> ids;
    for (const CartItem& line : _cart.state().items) {
        ids.insert(line.lineId);
    }
    // The set drops duplicates, so a size of 50 proves that the ids are distinct.
    ASSERT_EQ(ids.size(), 50);
    // The first line gets the plain form, menu id and microseconds joined by an underscore; later
    // ones at the same instant must deviate from it.
    EXPECT_EQ(_cart.state().items.first().lineId, QStringLiteral("101_1741496700000000"));

    // Were this id shared, the removal could take more than one line, and the count below would
    // fall under 49.
    EXPECT_TRUE(_cart.removeItem(_cart.state().items.at(7).lineId));

    EXPECT_EQ(_cart.state().items.size(), 49);
}

// One row of the change table. The line ids are passed in because they are known only once the
// ticket has been set up for that case.
struct LineChange {
    const char* name;
    std::function<bool(CartNotifier&, const QString& firedId, const QString& unsentId)> change;
    // What the cart should answer: true when the change was carried out, false when it was refused
    // and the ticket left as it was.
    bool expectedResult;
    QList<qint64> expectedQuantities; // fired line first
};

// Fired lines and unknown ids are refused with false, and the quantities prove that nothing moved.
// A quantity of 0 on an unsent line is a removal and reports success.
TEST_F(CartTest, ChangesOnlyUnsentLinesItKnows)
{
    const LineChange cases[] = {
        {"quantity of an unknown line",
         [](CartNotifier& cart, auto&, auto&) { return cart.updateQuantity(QStringLiteral("nope"), 3); },
         false,
         {1, 2}},
        {"quantity of a fired line",
         [](CartNotifier& cart, const QString& fired, auto&) { return cart.updateQuantity(fired, 3); },
         false,
         {1, 2}},
        {"quantity of an unsent line",
         [](CartNotifier& cart, auto&, const QString& unsent) { return cart.updateQuantity(unsent, 5); },
         true,
         {1, 5}},
        {"quantity 0 removes",
         [](CartNotifier& cart, auto&, const QString& unsent) { return cart.updateQuantity(unsent, 0); },
         true,
         {1}},
        {"removing a fired line",
         [](CartNotifier& cart, const QString& fired, auto&) { return cart.removeItem(fired); },
         false,
         {1, 2}},
        {"removing an unknown line",
         [](CartNotifier& cart, auto&, auto&) { return cart.removeItem(QStringLiteral("nope")); },
         false,
         {1, 2}},
        {"removing an unsent line",
         [](CartNotifier& cart, auto&, const QString& unsent) { return cart.removeItem(unsent); },
         true,
         {1}},
    };
    for (const LineChange& c : cases) {
        // Loading replaces the whole ticket, so it also undoes the previous case. With the two
        // naans added next, each case starts at {1, 2}: fired karahi, then unsent naan.
        _cart.loadFromOrderDetail(orderWithFiredKarahi());
        _cart.addItem(naan, {}, {}, 2);
        // Held as copies, since the change under test may remove the very line the id was read
        // from.
        const QString firedId = _cart.state().items.at(0).lineId;
        const QString unsentId = _cart.state().items.at(1).lineId;

        EXPECT_EQ(c.change(_cart, firedId, unsentId), c.expectedResult) << c.name;
        EXPECT_EQ(quantities(), c.expectedQuantities) << c.name;
    }
}

// The tender's name selects the rate: card gets the card rate, cash and pay later the cash rate.
// With tax switched off the rate is 0 whatever the tender.
TEST_F(CartTest, TaxRateFollowsTheTender)
{
    struct Case {
        const char* name;
        bool isTaxEnabled;
        std::function<void(CartNotifier&)> tender;
        double expectedRate;
    };
    const Case cases[] = {
        {"card in any case", true, [](CartNotifier& cart) { cart.setPaymentMethodTax(QStringLiteral("Card")); }, 5},
        {"cash", true, [](CartNotifier& cart) { cart.setPaymentMethodTax(QStringLiteral("cash")); }, 16},
        {"pay later at the cash rate", true,
         [](CartNotifier& cart) { cart.setPaymentMethodTax(QStringLiteral("paylater")); }, 16},
        {"house credit", true, [](CartNotifier& cart) { cart.setTaxConfig(); }, 0},
        {"card without tax", false, [](CartNotifier& cart) { cart.setPaymentMethodTax(QStringLiteral("card")); }, 0},
    };
    for (const Case& c : cases) {
        _cart.setTaxFromBootstrap({{"is_tax_enabled", c.isTaxEnabled}, {"cash_tax_rate", 16}, {"card_tax_rate", 5}});
        // Starts from the card rate of 5, so the cases expecting 16 or 0 show a real move and not
        // a value left over from the configuration.
        _cart.setPaymentMethodTax(QStringLiteral("card"));
        c.tender(_cart);
        EXPECT_DOUBLE_EQ(_cart.state().taxRate, c.expectedRate) << c.name;
    }
}

// A tax map is either taken completely or refused completely. Fields missing from an accepted map
// get defaults and not their previous values.
TEST_F(CartTest, TaxConfigurationAppliesWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        Json tax;
        double expectedCashRate;
        double expectedFee;
        const char* expectedFeeLabel;
    };
    // The first map has no fee, so the earlier 4 becomes the default 1. In the third, the text
    // "18" spoils the map, and its well-formed `is_tax_enabled` of false and fee of 3 must be
    // ignored as well.
    const Case cases[] = {
        {"integers read as rates, fee defaults", Json{{"is_tax_enabled", true}, {"cash_tax_rate", 16}}, 16, 1,
         "POS Service Fee"},
        {"every field", Json::parse(R"({"is_tax_enabled": true, "is_tax_inclusive": true,
             "is_fiscal_sync_enabled": true, "cash_tax_rate": 17.5, "card_tax_rate": 5,
             "pos_fee": 2, "pos_fee_label": "FBR Fee"})"),
         17.5, 2, "FBR Fee"},
        {"a rate sent as text keeps the previous configuration",
         Json{{"is_tax_enabled", false}, {"cash_tax_rate", "18"}, {"pos_fee", 3}}, 13, 4, "Old Fee"},
        {"a map that is no map keeps it too", Json("16%"), 13, 4, "Old Fee"},
    };
    for (const Case& c : cases) {
        // A baseline whose values differ from the defaults and from the maps under test, so a kept
        // configuration can be told from a reset one.
        _cart.setTaxFromBootstrap(
            {{"is_tax_enabled", true}, {"cash_tax_rate", 13}, {"pos_fee", 4}, {"pos_fee_label", "Old Fee"}});
        _cart.setTaxFromBootstrap(c.tax);
        EXPECT_DOUBLE_EQ(_cart.state().cashTaxRate, c.expectedCashRate) << c.name;
        // No tender has been chosen, so the rate in force follows the cash rate.
        EXPECT_DOUBLE_EQ(_cart.state().taxRate, c.expectedCashRate) << c.name;
        EXPECT_DOUBLE_EQ(_cart.state().posFeeAmount, c.expectedFee) << c.name;
        EXPECT_EQ(_cart.state().posFeeLabel, QString::fromUtf8(c.expectedFeeLabel)) << c.name;
        // Also checks the refused maps: had the third been applied in part, tax would now be off.
        EXPECT_TRUE(_cart.state().isTaxEnabled) << c.name;
    }
}

// Contrasts the two ways of clearing: dropping drafts removes unsent lines and keeps the order's
// identity, table and coupon, while clearing the cart keeps just the order type and the tax
// configuration.
TEST_F(CartTest, ClearingStartsANewTicketAtTheCashRateAndDraftsKeepTheOrder)
{
    enableTax(16, 5);
    _cart.setOrderType(QStringLiteral("dinein"));
    _cart.loadFromOrderDetail(orderWithFiredKarahi());
    _cart.addItem(naan);
    _cart.applyCoupon(AppliedCoupon{QStringLiteral("WELCOME10"), 10, QStringLiteral("P")});
    // Puts the card rate in force, so the return to 16 after clearing is visible.
    _cart.setPaymentMethodTax(QStringLiteral("card"));

    _cart.clearDrafts();
    // Of the fired karahi and the unsent naan, the karahi remains.
    EXPECT_EQ(_cart.state().items.size(), 1);
    EXPECT_EQ(_cart.state().activeOrderId, 1002);
    EXPECT_EQ(_cart.state().tableNumber, QStringLiteral("5"));
    EXPECT_TRUE(_cart.state().coupon.has_value());
    EXPECT_TRUE(_cart.state().isRecalledOrder);

    _cart.clearCart();
    // Comparing the whole state, not single fields, catches a customer, coupon or order id that
    // survived the clearing.
    CartState expected;
    expected.orderType = QStringLiteral("dinein");
    expected.isTaxEnabled = true;
    expected.cashTaxRate = 16;
    expected.cardTaxRate = 5;
    expected.taxRate = 16;
    EXPECT_EQ(_cart.state(), expected);
}

// The slot holds one ticket: parking again overwrites it, and recalling empties it and discards
// what was on screen.
TEST_F(CartTest, ParkSlotHoldsOneTicketAndRecallReplacesTheOneOnScreen)
{
    int parkedChanges = 0;
    QObject::connect(&_cart, &CartNotifier::parkedTicketChanged, [&parkedChanges] { ++parkedChanges; });
    // An empty ticket is not parked, so the slot stays empty, a recall reports false and no change
    // is signalled.
    _cart.parkTicket();
    EXPECT_FALSE(_cart.parkedTicket().has_value());
    EXPECT_FALSE(_cart.recallParkedTicket());

    _cart.loadFromOrderDetail(orderWithFiredKarahi());
    const CartState first = _cart.state();
    _cart.parkTicket();
    // The slot keeps the full state, including the recalled order's identity, while the screen
    // goes back to a ticket that is no recalled order.
    EXPECT_EQ(_cart.parkedTicket(), first);
    EXPECT_TRUE(_cart.state().isEmpty());
    EXPECT_FALSE(_cart.state().isRecalledOrder);

    _cart.addItem(naan);
    const CartState second = _cart.state();
    _cart.parkTicket();
    // The first ticket is replaced in the slot, not queued behind the second.
    EXPECT_EQ(_cart.parkedTicket(), second);

    _cart.addItem(karahi);
    EXPECT_TRUE(_cart.recallParkedTicket());
    // The karahi rung up just before is gone: recalling does not merge it into the parked ticket.
    EXPECT_EQ(_cart.state(), second);
    EXPECT_FALSE(_cart.parkedTicket().has_value());
    // Two successful parkings and one recall make 3; the refused calls at the start add nothing.
    EXPECT_EQ(parkedChanges, 3);
}

// One row of the write-off table. The two flags are separate because the ticket on screen and the
// parked one are checked independently.
struct WrittenOffCase {
    const char* name;
    // Either half of a pair is enough to identify an order: an id without a key, or a key without
    // an id.
    QList<OrderKeys> writtenOff;
    bool isTicketCleared;
    bool isParkedCleared;
};

// A ticket goes when its order id or its client key is among those written off, whether it is on
// screen or parked. The notice is set if at least one of the two was cleared.
TEST_F(CartTest, AnOrderWrittenOffLeavesEveryTicketThatHoldsIt)
{
    const QString parkedKey = QStringLiteral("ord_1741497600000_2");
    const QString onScreenKey = QStringLiteral("ord_1741497700000_1");
    const WrittenOffCase cases[] = {
        {"the parked tab by its id", {{1002, QString()}}, false, true},
        {"the parked tab by its key", {{std::nullopt, parkedKey}}, false, true},
        {"the tab on screen by its key", {{std::nullopt, onScreenKey}}, true, false},
        {"both among others",
         {{1003, QStringLiteral("ord_other")}, {1002, parkedKey}, {std::nullopt, onScreenKey}},
         true,
         true},
        {"another order", {{1003, QStringLiteral("ord_other")}}, false, false},
        {"an order without id or key", {{0, QString()}}, false, false},
    };
    for (const WrittenOffCase& writtenOff : cases) {
        // A new cart per case, because the parked slot and an untaken notice would otherwise carry
        // over.
        CartNotifier cart{_clock, [this] { return _microseconds; }};
        cart.loadFromOrderDetail(orderWithFiredKarahi());
        cart.parkTicket();
        // Parking came first, so order 1002 is now in the slot and the unnumbered tab is on
        // screen.
        cart.loadFromOrderDetail(offlineTab());
        const CartState onScreen = cart.state();

        const bool isCleared = cart.clearTicketsOf(
            writtenOff.writtenOff, QStringLiteral("Order #1002 was voided, so its ticket was cleared."));

        const bool expectsNotice = writtenOff.isTicketCleared || writtenOff.isParkedCleared;
        EXPECT_EQ(isCleared, expectsNotice) << writtenOff.name;
        EXPECT_EQ(cart.state().isEmpty(), writtenOff.isTicketCleared) << writtenOff.name;
        EXPECT_EQ(cart.state().offlineClientUuid.has_value(), !writtenOff.isTicketCleared) << writtenOff.name;
        EXPECT_EQ(cart.parkedTicket().has_value(), !writtenOff.isParkedCleared) << writtenOff.name;
        EXPECT_EQ(cart.takeNotice().has_value(), expectsNotice) << writtenOff.name;
        // Taking the notice removes it, so a second call returns nothing.
        EXPECT_EQ(cart.takeNotice(), std::nullopt) << writtenOff.name << ": a notice is handed out once";
        if (!writtenOff.isTicketCleared) {
            // Clearing just the parked ticket, or nothing, must leave the one on screen untouched
            // in every field.
            EXPECT_EQ(cart.state(), onScreen) << writtenOff.name;
        }
    }
}

// Loading translates the back end's order into ticket lines and takes over its customer, table,
// discounts and keys. The naan line and table 9 set beforehand must both be replaced.
TEST_F(CartTest, LoadsAnExistingOrderAsTheTicket)
{
    _cart.addItem(naan);
    _cart.setTableNumber(QStringLiteral("9"));
    _cart.loadFromOrderDetail(OrderDetail::fromJson(Json::parse(R"({
        "order_id": 1004, "order_type": "dinein", "client_uuid": "ord_1741497600000_5",
        "customer": {"customer_id": 501, "first_name": "Imran", "table_number": 5},
        "coupon": {"code": 20, "discount": 10},
        "manual_discount": {"value_entered": 150, "authorizer_id": 3, "authorizer_name": "Sana Raza"},
        "cart": [
          {"id": 101, "order_menu_id": 5003, "name": "Chicken Karahi", "price": 2750.0, "quantity": 1,
           "selected_options": [{"option_value_id": 1002, "qty": 1, "name": "Full", "price": 1300.0}],
           "order_batch_id": 56, "batch_number": 1, "comment": "less oil"},
          {"id": "57", "order_menu_id": 0, "line_id": "301_1741496655123456", "name": "Garlic Naan",
           "price": 210.0, "quantity": 2,
           "selected_options": [{"option_value_id": 3001, "qty": 2, "name": "Butter Portion", "price": 30.0}]}
        ]})")));

    const CartState& ticket = _cart.state();
    ASSERT_EQ(ticket.items.size(), 2);
    const CartItem& karahiLine = ticket.items.at(0);
    // This line came without a `line_id`, so its id is put together from the menu id 101 and the
    // `order_menu_id` 5003.
    EXPECT_EQ(karahiLine.lineId, QStringLiteral("101_5003"));
    EXPECT_EQ(karahiLine.menuId, 101); // the catalogue item, not the server's line id
    // The order's price includes the options, while the line keeps its base price: 2750 - 1300 =
    // 1450. Without the subtraction, `unitPrice` would charge the option twice.
    EXPECT_DOUBLE_EQ(karahiLine.price, 1450);
    EXPECT_DOUBLE_EQ(karahiLine.unitPrice(), 2750);
    EXPECT_TRUE(karahiLine.isFired);
    EXPECT_EQ(karahiLine.batchNumber, 1);
    EXPECT_EQ(karahiLine.comment, QStringLiteral("less oil"));
    // The order names just the chosen value, so "Full" fills the option name as well as the value
    // name.
    const SelectedOption loadedFull{1002, QStringLiteral("Full"), QStringLiteral("Full"), 1300, 1};
    EXPECT_EQ(karahiLine.selectedOptions, QList<SelectedOption>{loadedFull});
    const CartItem& naanLine = ticket.items.at(1);
    EXPECT_EQ(naanLine.lineId, QStringLiteral("301_1741496655123456")) << "the id the back end knows it by";
    // Sent as the text "57" and still read as a number.
    EXPECT_EQ(naanLine.menuId, 57);
    // The option counts with its quantity: 210 is a base of 150 plus 2 × 30.
    EXPECT_DOUBLE_EQ(naanLine.unitPrice(), 210);
    EXPECT_FALSE(naanLine.isSentToKitchen());
    // One karahi at 2750 and two naans at 210 each, 3170 in total.
    EXPECT_DOUBLE_EQ(ticket.subtotal(), 2750 + 420);

    // The numeric code 20 becomes text, and the type, absent from the order, is taken as "P".
    EXPECT_EQ(ticket.coupon, (AppliedCoupon{QStringLiteral("20"), 10, QStringLiteral("P")}));
    ASSERT_TRUE(ticket.manualDiscount.has_value());
    // The order states no discount type; an entered value without one loads as a fixed amount.
    EXPECT_EQ(ticket.manualDiscount->discountType, QStringLiteral("fixed"));
    EXPECT_DOUBLE_EQ(ticket.manualDiscount->valueEntered, 150);
    EXPECT_EQ(ticket.manualDiscount->authorizerId, 3);
    EXPECT_EQ(ticket.tableNumber, QStringLiteral("5"));
    EXPECT_EQ(ticket.customer->at("customer_id"), 501);
    EXPECT_EQ(ticket.activeOrderId, 1004);
    EXPECT_EQ(ticket.offlineClientUuid, QStringLiteral("ord_1741497600000_5"));
    EXPECT_TRUE(ticket.isRecalledOrder);
}

// Every field prepared here must vanish and not linger from the previous ticket. The order also
// carries half-filled values that count as absent: id 0, an empty key, a customer without an id
// and a coupon without a code.
TEST_F(CartTest, LoadingDropsWhatTheOrderDoesNotCarry)
{
    _cart.addItem(naan);
    _cart.setTableNumber(QStringLiteral("9"));
    _cart.attachCustomer({{"customer_id", 502}});
    _cart.applyCoupon(AppliedCoupon{QStringLiteral("WELCOME10"), 10, QStringLiteral("P")});
    _cart.loadFromOrderDetail(OrderDetail::fromJson(Json::parse(R"({
        "order_id": 0, "order_type": "dinein", "client_uuid": "",
        "customer": {"first_name": "Walk-In"}, "coupon": {"discount": 5}, "cart": []})")));

    const CartState& ticket = _cart.state();
    EXPECT_EQ(ticket.tableNumber, std::nullopt);
    EXPECT_EQ(ticket.customer, std::nullopt);
    EXPECT_EQ(ticket.coupon, std::nullopt);
    EXPECT_EQ(ticket.manualDiscount, std::nullopt);
    EXPECT_EQ(ticket.activeOrderId, std::nullopt);
    EXPECT_EQ(ticket.offlineClientUuid, std::nullopt);
    // Even with neither id nor key, a loaded order counts as recalled.
    EXPECT_TRUE(ticket.isRecalledOrder);
}

// The application's cart, following the register's sign-in state and
// settings (the seed's tax: 16 % cash, 5 % card).
class CartFollowing : public test::RegisterFixture {
protected:
    // Reading the cart's provider before the wait means the live bootstrap finds the cart already
    // in place. The tests need that bootstrap, since they read its tax and dereference
    // `bootstrapData`.
    CartFollowing()
        : _cart(read(cartProvider))
        , _auth(read(authProvider))
    {
        EXPECT_TRUE(test::waitUntil(&_auth, &NotifierBase::changed, [this] { return _auth.state().isLiveBootstrap; }));
        // Queued behind the live bootstrap's cache write, which then has ended.
        test::await(read(localSettingsRepositoryProvider).getCachedBootstrap());
    }

    // The live bootstrap of the next loads, with `tax` as its tax map.
    Json serveTax(Json tax)
    {
        Json bootstrap = *_auth.state().bootstrapData;
        bootstrap["tax"] = std::move(tax);
        _backend.setReply(QStringLiteral("GET"), QStringLiteral("/bootstrap"), {.body = {{"data", bootstrap}}});
        return bootstrap;
    }

    CartNotifier& _cart;
    AuthNotifier& _auth;
};

// The cart must react to a new tax map and not to each change of the sign-in state; otherwise
// typing a PIN would undo the tender chosen for the ticket.
TEST_F(CartFollowing, ANewTaxMapMidTicketResetsTheRateAndAPinDigitDoesNot)
{
    ASSERT_DOUBLE_EQ(_cart.state().cashTaxRate, 16);
    _cart.addItem(karahi);
    _cart.setPaymentMethodTax(QStringLiteral("card"));

    _auth.appendDigit(QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(_cart.state().taxRate, 5);

    // Reloaded: a new map object, with the same content.
    test::await(_auth.loadStaff());
    // The map's arrival alone puts the rate back to cash, though its content is equal; the
    // ticket's line is kept.
    EXPECT_DOUBLE_EQ(_cart.state().taxRate, 16);
    EXPECT_EQ(_cart.state().items.size(), 1);

    // A wrongly typed rate keeps the tax, and the sign-in load goes on to
    // cache the bootstrap it published.
    const Json unreadable = serveTax({{"is_tax_enabled", true}, {"cash_tax_rate", "18%"}, {"card_tax_rate", 9}});
    test::await(_auth.loadStaff());
    // The sign-in state publishes the map as received, while the cart refuses it: not even the
    // well-formed card rate of 9 is taken.
    EXPECT_EQ(*_auth.state().taxConfig, unreadable.at("tax"));
    EXPECT_DOUBLE_EQ(_cart.state().cashTaxRate, 16);
    EXPECT_DOUBLE_EQ(_cart.state().cardTaxRate, 5);
    EXPECT_EQ(test::await(read(localSettingsRepositoryProvider).getCachedBootstrap()), unreadable);
}

// Comparing addresses proves that the cart was not built anew, which would have lost the ticket,
// when the sign-in provider is invalidated.
TEST_F(CartFollowing, TheTicketOutlivesARebuiltSignInHolder)
{
    _cart.addItem(karahi);

    container().invalidate(authProvider);

    EXPECT_EQ(&read(cartProvider), &_cart);
    EXPECT_EQ(_cart.state().items.size(), 1);
}

// A default from the settings is applied when it has changed, is not empty and finds a ticket
// without lines.
TEST_F(CartFollowing, TakesANewDefaultOrderTypeOnlyOnAnEmptyTicket)
{
    PosSettingsNotifier& settings = read(posSettingsProvider);
    ASSERT_EQ(_cart.state().orderType, QStringLiteral("dinein"));
    struct Case {
        const char* name;
        bool hasLine;
        const char* defaultOrderType;
        const char* expectedOrderType;
    };
    // In sequence: each default is compared with the one before.
    const Case cases[] = {
        {"an empty ticket takes it", false, "delivery", "delivery"},
        {"a ticket in progress keeps its type", true, "pickup", "counter"},
        {"an unchanged default is not applied again", false, "pickup", "counter"},
        {"an empty default changes nothing", false, "", "counter"},
    };
    for (const Case& c : cases) {
        _cart.clearCart();
        // "counter" is none of the defaults used, so finding it afterwards means that the default
        // was not applied.
        _cart.setOrderType(QStringLiteral("counter"));
        if (c.hasLine) {
            _cart.addItem(karahi);
        }
        Json bootstrap = *_auth.state().bootstrapData;
        bootstrap["settings"]["default_order_type"] = c.defaultOrderType;
        settings.updateFromBootstrap(bootstrap);
        EXPECT_EQ(_cart.state().orderType, QString::fromUtf8(c.expectedOrderType)) << c.name;
    }
}

} // namespace
