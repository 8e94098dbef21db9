/*
 * Checks that a width is sorted into one of three layout modes and that a breakpoint belongs to
 * the wider one: 599.9 is compact, 600 medium and 900 expanded. isTabletLandscape must hold just
 * for expanded.
 */
#include "core/utils/responsive_layout_context.h"

#include <gtest/gtest.h>

TEST(ResponsiveLayoutContext, ClassifiesWidthsAtTheBreakpoints)
{
    struct Case {
        double width;
        PosLayoutMode mode;
    };
    const Case cases[] = {
        {0, PosLayoutMode::compact},    {599.9, PosLayoutMode::compact}, {600, PosLayoutMode::medium},
        {899.9, PosLayoutMode::medium}, {900, PosLayoutMode::expanded},  {1920, PosLayoutMode::expanded},
    };
    for (const Case& c : cases) {
        const ResponsiveLayoutContext context(c.width);
        EXPECT_EQ(context.screenWidth(), c.width);
        EXPECT_EQ(context.layoutMode(), c.mode) << c.width;
        EXPECT_EQ(context.isTabletLandscape(), c.mode == PosLayoutMode::expanded) << c.width;
    }
}
