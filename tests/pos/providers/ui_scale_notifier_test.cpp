/*
 * Checks which interface scale applies when a terminal's stored choice and the branch's bootstrap
 * settings disagree. The scale notifier reads the preferences and the settings holder when it is
 * built, then follows later settings. Each test feeds bootstraps through the settings holder and
 * looks at the scale right after.
 */
#include "pos/providers/ui_scale_notifier.h"

#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "pos/providers/pos_settings_notifier.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

namespace {

Json bootstrapWithScale(const char* scale)
{
    return Json{{"settings", {{"ui_scale", scale}}}};
}

struct ScaleCase {
    const char* name;
    std::optional<const char*> storedChoice; // none: nothing stored on this terminal
    const char* branchScale;
    const char* nextBranchScale;
    UiScale expectedFirst;
    UiScale expectedAfterNextBootstrap;
};

void PrintTo(const ScaleCase& scaleCase, std::ostream* out)
{
    *out << scaleCase.name;
}

class ScaleChoice : public ::testing::TestWithParam<ScaleCase> { };

// The first bootstrap arrives before the scale notifier exists and the second after it, so both
// the starting value and the reaction to a change are checked.
TEST_P(ScaleChoice, TheTerminalsStoredChoiceWinsOverEveryBranchSetting)
{
    Json stored = Json::object();
    if (GetParam().storedChoice) {
        stored["kestro_pos_ui_scale"] = *GetParam().storedChoice;
    }
    InMemoryPreferencesBackend backend(stored);
    const auto preferences = test::await(PreferencesStore::open(backend));
    PosSettingsNotifier settings;
    settings.updateFromBootstrap(bootstrapWithScale(GetParam().branchScale));

    UiScaleNotifier scale(preferences.get(), &settings);
    EXPECT_EQ(scale.state(), GetParam().expectedFirst);

    settings.updateFromBootstrap(bootstrapWithScale(GetParam().nextBranchScale));
    EXPECT_EQ(scale.state(), GetParam().expectedAfterNextBootstrap);
}

// Without a choice the scale goes from compact to spacious with the branch. The stored "huge"
// gives normal both times, so an unreadable choice still counts as a choice and does not hand over
// to the branch.
INSTANTIATE_TEST_SUITE_P(Choices, ScaleChoice,
                         ::testing::Values(ScaleCase{"no choice follows the branch", std::nullopt, "compact",
                                                     "spacious", UiScale::compact, UiScale::spacious},
                                           ScaleCase{"a stored choice stays", "normal", "compact", "spacious",
                                                     UiScale::normal, UiScale::normal},
                                           ScaleCase{"a stored text naming no scale reads as normal", "huge", "compact",
                                                     "spacious", UiScale::normal, UiScale::normal}));

TEST(UiScaleNotifier, AChoiceIsPublishedAtOnceAndStored)
{
    InMemoryPreferencesBackend backend(Json::object());
    const auto preferences = test::await(PreferencesStore::open(backend));
    PosSettingsNotifier settings;
    UiScaleNotifier scale(preferences.get(), &settings);

    test::await(scale.setScale(UiScale::spacious));
    // A differing branch setting after the choice: spacious has to survive it.
    settings.updateFromBootstrap(bootstrapWithScale("compact"));

    EXPECT_EQ(scale.state(), UiScale::spacious);
    EXPECT_EQ(preferences->getString(UiScaleNotifier::preferenceKey), QStringLiteral("spacious"));
}

// With a null preferences pointer setScale still publishes, but nothing is kept, so the next
// bootstrap replaces spacious with compact.
TEST(UiScaleNotifier, WithoutPreferencesAChoiceLastsUntilTheNextSettings)
{
    PosSettingsNotifier settings;
    UiScaleNotifier scale(nullptr, &settings);

    test::await(scale.setScale(UiScale::spacious));
    EXPECT_EQ(scale.state(), UiScale::spacious);

    settings.updateFromBootstrap(bootstrapWithScale("compact"));
    EXPECT_EQ(scale.state(), UiScale::compact);
}

} // namespace
