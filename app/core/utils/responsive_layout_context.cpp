/*
 * Sorts a window width into a layout class, worked out from the stored width at each call.
 */
#include "core/utils/responsive_layout_context.h"

ResponsiveLayoutContext::ResponsiveLayoutContext(double screenWidth)
    : _screenWidth(screenWidth)
{
}

double ResponsiveLayoutContext::screenWidth() const
{
    return _screenWidth;
}

PosLayoutMode ResponsiveLayoutContext::layoutMode() const
{
    if (_screenWidth < 600) {
        return PosLayoutMode::compact;
    }
    if (_screenWidth < 900) {
        return PosLayoutMode::medium;
    }
    return PosLayoutMode::expanded;
}

// Judged by width alone: any window from 900 up counts, whatever its height.
bool ResponsiveLayoutContext::isTabletLandscape() const
{
    return layoutMode() == PosLayoutMode::expanded;
}
