/*
 * Builds a picker from the loaded seed catalogue and a station's category ids, toggles ids one
 * after another and compares the selection with the expected list. The ordered id list and the
 * marked chips are checked separately, because an id the catalogue does not list stays in the
 * first but has no chip. A last test covers the title made from a station's name.
 */
#include "pos/presentation/screens/printers/station_category_picker_controller.h"

#include "pos/presentation/screens/printers/printer_settings_fixture.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

struct PickCase {
    const char* name;
    QList<qint64> stationIds;
    QList<qint64> toggled;
    QList<qint64> expected;
};

class StationCategoryPicking : public test::PrinterSettingsFixture, public ::testing::WithParamInterface<PickCase> { };

// The seed catalogue lists categories 1 to 4; 99 is one it does not list.
TEST_P(StationCategoryPicking, KeepsTheStationsIdsFirstThenTheAddedOnesInTheOrderChosen)
{
    CatalogNotifier& catalog = read(catalogProvider);
    test::await(catalog.loadCatalog());
    ASSERT_FALSE(catalog.state().categories.isEmpty());
    StationCategoryPickerController picker(catalog, GetParam().stationIds);

    for (const qint64 id : GetParam().toggled) {
        picker.toggle(id);
    }

    EXPECT_EQ(picker.state().selectedIds, GetParam().expected);
    QList<qint64> marked;
    for (const StationCategoryChip& chip : picker.state().chips) {
        if (chip.isSelected) {
            marked.append(chip.id);
        }
    }
    // Only membership counts for the chips, so 99 is taken out and both lists are sorted: {99, 2,
    // 4} is compared as {2, 4}.
    QList<qint64> listed = GetParam().expected;
    listed.removeAll(99);
    std::sort(listed.begin(), listed.end());
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, listed);
}

// In "removed_and_added_back" the first toggle of 1 turns {1, 2} into {2} and the second appends
// it, giving {2, 1}.
INSTANTIATE_TEST_SUITE_P(Selections, StationCategoryPicking,
                         ::testing::Values(PickCase{"unchanged", {3, 1}, {}, {3, 1}},
                                           PickCase{"added_in_order", {3}, {2, 1}, {3, 2, 1}},
                                           PickCase{"removed_and_added_back", {1, 2}, {1, 1}, {2, 1}},
                                           PickCase{"unlisted_id_kept", {99, 2}, {4}, {99, 2, 4}},
                                           PickCase{"duplicates_dropped", {2, 2}, {}, {2}}),
                         test::paramCaseName<PickCase>);

TEST(StationCategoryPickerTitle, NamesTheStationInCapitals)
{
    EXPECT_EQ(StationCategoryPickerController::titleFor(QStringLiteral("Drinks Bar")), "ROUTE TO DRINKS BAR");
}

} // namespace
