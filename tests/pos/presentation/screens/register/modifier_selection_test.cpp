/*
 * Drives a modifier picker through the taps a cashier would make and checks what it then shows,
 * charges and hands on. The fixture opens one item at a time with a callback that gathers the
 * confirmed choices, so a test sees both the live state and what came out at the end. Time comes
 * from a clock moved by hand, so the 350 ms move to the next group and the 400 ms confirmation are
 * checked without real waiting. Groups are built by small helpers whose defaults mean optional,
 * with no minimum and no maximum.
 */
#include "pos/presentation/screens/register/modifier_selection.h"

#include "support/manual_clock.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// The price is what the value adds to the item's own price, so the default of 0 is a free choice.
MenuOptionValue valueOf(qint64 id, const char* name, double price = 0, bool isDefault = false)
{
    return MenuOptionValue{id, QString::fromUtf8(name), price, isDefault};
}

// The two limits default to 0. For the maximum that means no limit, which the last row of the
// group rules table checks with two picks under a maximum of 0.
MenuOption groupOf(qint64 id, const char* name, const char* displayType, QList<MenuOptionValue> values,
                   bool isRequired = false, qint64 minSelected = 0, qint64 maxSelected = 0)
{
    MenuOption group;
    group.menuOptionId = id;
    group.optionName = QString::fromUtf8(name);
    group.displayType = QString::fromUtf8(displayType);
    group.isRequired = isRequired;
    group.minSelected = minSelected;
    group.maxSelected = maxSelected;
    group.values = std::move(values);
    return group;
}

// The base price of 10 is part of the totals expected below, as in 10 + 80 + 80 = 170.
MenuItem itemWith(QList<MenuOption> groups, double price = 10)
{
    MenuItem item;
    item.id = 101;
    item.name = QStringLiteral("Chicken Karahi");
    item.price = price;
    item.options = std::move(groups);
    return item;
}

// Size (radio, required), Spice (radio, required), Extras (checkbox).
MenuItem karahiWithOptions()
{
    // Spice has the display type "Select", yet it acts as a single choice like Size: in the
    // confirmation test a pick of Mild replaces Hot.
    return itemWith({groupOf(1, "Size", "radio", {valueOf(11, "Half"), valueOf(12, "Full", 700)}, true),
                     groupOf(2, "Spice", "Select", {valueOf(21, "Mild"), valueOf(22, "Hot")}, true),
                     groupOf(3, "Extras", "checkbox", {valueOf(31, "Raita", 80), valueOf(32, "Salad", 60)})});
}

class ModifierPicking : public ::testing::Test {
protected:
    void open(MenuItem item)
    {
        // The clock is declared before the selection that uses it, so it is destroyed after it.
        // Opening another item replaces the selection and ends any reference taken from group().
        _selection = std::make_unique<ModifierSelection>(
            std::move(item), _clock, [this](const ModifierChoice& choice) { _confirmed.append(choice); });
    }
    const MenuOption& group(int index) const { return _selection->item().options[index]; }
    // These are positions in the lists, while showGroup() and activeGroupId use the group's id: in
    // the karahi, position 0 is group 1.
    void tap(int groupIndex, int valueIndex)
    {
        _selection->select(group(groupIndex), group(groupIndex).values[valueIndex]);
    }

    test::ManualClock _clock{QDateTime(QDate(2025, 3, 9), QTime(10, 5))};
    std::unique_ptr<ModifierSelection> _selection;
    QList<ModifierChoice> _confirmed;
};

} // namespace

// Defaults, minimum and maximum as the groups' fields give them.
TEST_F(ModifierPicking, GroupRulesFollowTheirFieldsAndDefaults)
{
    struct Case {
        const char* name;
        MenuOption group;
        const char* preview;
        bool isFulfilled;
    };
    // A group can be unfulfilled without being required: a minimum of 1 is enough. Defaults are
    // taken as they come even above the maximum, so three defaults under a maximum of 2 are all
    // shown and leave the group unfulfilled. A radio group keeps the first default and drops the
    // second.
    const Case cases[] = {
        {"an optional group with nothing picked", groupOf(1, "Extras", "checkbox", {valueOf(11, "Raita")}),
         "No Selection", true},
        {"not required but a minimum of 1", groupOf(1, "Sauce", "checkbox", {valueOf(11, "Mint")}, false, 1),
         "No Selection", false},
        {"three checkbox defaults over a maximum of 2",
         groupOf(1, "Sides", "checkbox",
                 {valueOf(11, "Raita", 0, true), valueOf(12, "Salad", 0, true), valueOf(13, "Chutney", 0, true)}, false,
                 0, 2),
         "Raita, Salad, Chutney", false},
        {"two radio defaults: the first only",
         groupOf(1, "Size", "radio", {valueOf(11, "Half", 0, true), valueOf(12, "Full", 0, true)}, true), "Half", true},
        {"a maximum of 0 is no maximum",
         groupOf(1, "Sides", "checkbox", {valueOf(11, "Raita", 0, true), valueOf(12, "Salad", 0, true)}, false, 0, 0),
         "Raita, Salad", true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        open(itemWith({testCase.group}));
        EXPECT_EQ(_selection->previewText(group(0)), QString::fromUtf8(testCase.preview));
        EXPECT_EQ(_selection->isGroupFulfilled(group(0)), testCase.isFulfilled);
        // The item has a single group, so the whole form is valid exactly when that group is.
        EXPECT_EQ(_selection->isFormValid(), testCase.isFulfilled);
    }
    // Starts again from the group with three defaults and a maximum of 2. The first tap takes
    // Chutney off, which leaves 2 and makes the form valid; the second tap would make 3 again and
    // changes nothing.
    open(itemWith({cases[2].group}));
    tap(0, 2);
    EXPECT_TRUE(_selection->isFormValid());
    tap(0, 2);
    EXPECT_EQ(_selection->previewText(group(0)), QStringLiteral("Raita, Salad")) << "refused at the maximum";
}

// Two groups of one item offering the same value id are two choices.
TEST_F(ModifierPicking, AValueIdSharedByTwoGroupsIsCountedApart)
{
    // Both groups hold value id 50, so a count kept by value id alone would show the first tap in
    // both groups.
    open(itemWith({groupOf(1, "First Side", "checkbox", {valueOf(50, "Raita", 80)}),
                   groupOf(2, "Second Side", "checkbox", {valueOf(50, "Raita", 80)}, false, 0, 1)}));
    tap(0, 0);
    EXPECT_EQ(_selection->groupCount(group(0)), 1);
    EXPECT_EQ(_selection->groupCount(group(1)), 0);

    tap(1, 0);
    EXPECT_EQ(_selection->groupCount(group(1)), 1);
    // The base price and both sides count: 10 + 80 + 80 = 170.
    EXPECT_DOUBLE_EQ(_selection->unitPrice(), 170);
    const QList<SelectedOption> chosen = _selection->selectedOptions();
    ASSERT_EQ(chosen.size(), 2);
    // The value id and name are equal in both entries, so the option name is what tells them
    // apart. They come in the order of the item's groups.
    EXPECT_EQ(chosen[0].optionName, QStringLiteral("First Side"));
    EXPECT_EQ(chosen[1].optionName, QStringLiteral("Second Side"));
}

TEST_F(ModifierPicking, QuantityGroupsStopAtTheirMaximumAndPricesStayUnrounded)
{
    open(itemWith(
        {groupOf(1, "Add-ons", "quantity", {valueOf(11, "Egg", 1.5), valueOf(12, "Cheese", 0.333)}, false, 0, 3)}));
    // The reference points into the open selection's item, and stays good here because the test
    // opens no other item.
    const MenuOption& addOns = group(0);
    _selection->changeCount(addOns, addOns.values[0], +1);
    _selection->changeCount(addOns, addOns.values[0], +1);
    _selection->changeCount(addOns, addOns.values[1], +1);
    // Two eggs and one cheese already make 3, the maximum for the group as a whole, so this fourth
    // one is refused and the preview shows a single Cheese.
    _selection->changeCount(addOns, addOns.values[1], +1);
    EXPECT_EQ(_selection->previewText(addOns), QStringLiteral("Egg x2, Cheese"));

    _selection->changeQuantity(+1);
    _selection->changeQuantity(+1);
    // One unit costs 10 + 2 × 1.5 + 0.333 = 13.333, and three cost 39.999. Rounding the unit to
    // 13.33 first would give 39.99.
    EXPECT_DOUBLE_EQ(_selection->totalPrice(), (10 + 3 + 0.333) * 3);

    _selection->changeCount(addOns, addOns.values[1], -1);
    EXPECT_EQ(_selection->previewText(addOns), QStringLiteral("Egg x2"));
    // 3 − 5 would be −2; the quantity stops at 1.
    _selection->changeQuantity(-5);
    EXPECT_EQ(_selection->state().quantity, 1);
}

TEST_F(ModifierPicking, ASingleChoicePickMovesOnAfter350MsUnlessAGroupTapCancelsIt)
{
    open(karahiWithOptions());
    tap(0, 1);
    // One millisecond short of the delay, so the next two checks pin the move to exactly 350 ms.
    _clock.advanceMs(349);
    EXPECT_EQ(_selection->state().activeGroupId, 1);
    _clock.advanceMs(1);
    EXPECT_EQ(_selection->state().activeGroupId, 2);

    _selection->showGroup(1);
    tap(0, 0);
    _clock.advanceMs(200);
    tap(0, 1); // another choice starts the wait over
    // 400 ms have gone by since the first pick but 200 since the second. Had the first wait gone
    // on, the group would have changed at 350.
    _clock.advanceMs(200);
    EXPECT_EQ(_selection->state().activeGroupId, 1);
    _selection->toggleAutoAdvance(); // does not stop the move already scheduled
    // 200 + 150 makes 350 ms since the second pick, so the move comes now although auto-advance
    // was switched off on the way.
    _clock.advanceMs(150);
    EXPECT_EQ(_selection->state().activeGroupId, 2);

    _selection->showGroup(1);
    // Switches auto-advance back on. Without this the next pick would schedule nothing and the
    // check of the cancelled move would prove nothing.
    _selection->toggleAutoAdvance();
    tap(0, 0);
    _selection->showGroup(1); // a group tap cancels the move
    _clock.advanceMs(1000);
    EXPECT_EQ(_selection->state().activeGroupId, 1);
    EXPECT_TRUE(_confirmed.isEmpty());
}

TEST_F(ModifierPicking, ThePickThatCompletesTheLastGroupConfirmsOnceAfter400Ms)
{
    MenuItem item = karahiWithOptions();
    item.options.removeLast(); // Spice is now the last group
    open(item);
    _selection->showGroup(2);
    tap(1, 1); // Size still empty: nothing scheduled
    _clock.advanceMs(1000);
    // Hot was picked in the last group, but a required group is still empty, so even a full second
    // brings no confirmation.
    EXPECT_FALSE(_selection->state().isConfirmPending);

    _selection->showGroup(1);
    tap(0, 1);
    _clock.advanceMs(350);
    // The form is complete after this pick, yet Size is not the last group, so the picker moves on
    // to Spice and does not confirm.
    EXPECT_EQ(_selection->state().activeGroupId, 2);
    _selection->setNote(QStringLiteral("  no onions  "));
    tap(1, 0);
    EXPECT_TRUE(_selection->state().isConfirmPending);
    _clock.advanceMs(200);
    _selection->confirm(); // the button during the wait
    // Runs well past the 400 ms at which the scheduled confirmation was due. With the early tap
    // before it and the direct call after it, three chances to confirm must give one choice.
    _clock.advanceMs(1000);
    _selection->confirm();

    ASSERT_EQ(_confirmed.size(), 1);
    EXPECT_EQ(_confirmed[0].note, QStringLiteral("no onions"));
    EXPECT_EQ(_confirmed[0].quantity, 1);
    ASSERT_EQ(_confirmed[0].options.size(), 2);
    EXPECT_EQ(_confirmed[0].options[0], (SelectedOption{12, QStringLiteral("Size"), QStringLiteral("Full"), 700, 1}));
    // Mild took the place of Hot, picked earlier, so Spice gives one entry.
    EXPECT_EQ(_confirmed[0].options[1], (SelectedOption{21, QStringLiteral("Spice"), QStringLiteral("Mild"), 0, 1}));
}

TEST_F(ModifierPicking, DismissingCancelsThePendingConfirmation)
{
    open(itemWith({groupOf(1, "Size", "radio", {valueOf(11, "Half"), valueOf(12, "Full")}, true)}));
    tap(0, 0);
    // The pick completed the only group, so a confirmation was waiting; cancelling drops it, and a
    // full second later nothing has come out.
    _selection->cancelTimers();
    _clock.advanceMs(1000);
    EXPECT_TRUE(_confirmed.isEmpty());

    _selection->setNote(QStringLiteral("   "));
    // Cancelling the timers does not close the selection: a direct confirm still goes through, and
    // a note of blanks alone is handed on as no note.
    _selection->confirm();
    ASSERT_EQ(_confirmed.size(), 1);
    EXPECT_EQ(_confirmed[0].note, std::nullopt);
}
