#pragma once

// Layout classes of the window width, narrowest first.
enum class PosLayoutMode {
    compact,
    medium,
    expanded,
};

// The layout class of a window width. Screens build it from their window's
// logical width and pick their layout from it.
class ResponsiveLayoutContext {
public:
    explicit ResponsiveLayoutContext(double screenWidth);

    double screenWidth() const;
    // compact below 600, medium from 600 up to 900, expanded from 900.
    PosLayoutMode layoutMode() const;
    bool isTabletLandscape() const;

private:
    double _screenWidth;
};
