/*
 * Checks the controller behind the display preferences on a stored scale, without any widgets. A
 * scale is changed either through the controller or directly on the notifier, and the resulting
 * cards are read from the controller's state as short strings.
 */
#include "pos/presentation/screens/register/display_preferences_controller.h"

#include "pos/presentation/screens/register/stored_ui_scale.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

QStringList shown(const DisplayPreferencesState& state)
{
    QStringList cards;
    for (const ScaleChoice& choice : state.choices) {
        // The three-argument arg() fills all places in one pass, so the percent sign inside "85%"
        // is not taken for a place marker. The current card ends in a star, as in "Compact 85% *".
        cards << QStringLiteral("%1 %2%3").arg(choice.label, choice.percentText,
                                               choice.isCurrent ? QStringLiteral(" *") : QString());
    }
    return cards;
}

} // namespace

// Rounded, not cut off: 1.15 × 100 is 114.999… in floating point.
TEST(DisplayPreferencesController, ThePercentageIsTheRoundedFactor)
{
    // 0.999 gives 99.9 and so 100, and 1.126 gives 112.6 and so 113; cutting off would give 99 and
    // 112.
    const struct {
        double factor;
        const char* text;
    } cases[] = {{0.85, "85%"}, {1.0, "100%"}, {1.15, "115%"}, {0.999, "100%"}, {1.126, "113%"}};
    for (const auto& testCase : cases) {
        EXPECT_EQ(DisplayPreferencesController::percentText(testCase.factor), QString::fromLatin1(testCase.text))
            << testCase.factor;
    }
}

TEST(DisplayPreferencesController, OneCardPerScaleInOrderTheCurrentOneMarkedAndFollowed)
{
    test::StoredUiScale scale(UiScale::compact);
    DisplayPreferencesController controller(scale.notifier);
    EXPECT_EQ(shown(controller.state()), QStringList({"Compact 85% *", "Standard 100%", "Spacious 115%"}));
    EXPECT_EQ(controller.state().choices[2].description, UiScale(UiScale::spacious).description());

    // Goes past the controller, so the star can only move if the controller follows the notifier.
    test::await(scale.notifier.setScale(UiScale::spacious)); // another screen chose it

    EXPECT_EQ(shown(controller.state()), QStringList({"Compact 85%", "Standard 100%", "Spacious 115% *"}));
}

// The tap applies and stores the scale, the current one again too.
TEST(DisplayPreferencesController, ChoosingAScaleStoresItEvenWhenItIsCurrent)
{
    test::StoredUiScale scale(UiScale::normal);
    DisplayPreferencesController controller(scale.notifier);

    test::await(controller.chooseScale(UiScale::spacious));
    // Spacious is already current here. The two equal entries in the stored list show that the
    // second choice is written and not skipped.
    test::await(controller.chooseScale(UiScale::spacious));

    EXPECT_EQ(scale.stored(), QList<UiScale>({UiScale::spacious, UiScale::spacious}));
    EXPECT_EQ(shown(controller.state()), QStringList({"Compact 85%", "Standard 100%", "Spacious 115% *"}));
}
