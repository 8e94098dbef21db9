#pragma once

#include "core/theme/app_theme.h"
#include "support/manual_clock.h"

#include <QColor>
#include <QWidget>

#include <gtest/gtest.h>

namespace test {

// A shown window in the light theme that controls are placed in, and the clock
// their actions wait on.
class ControlsFixture : public ::testing::Test {
protected:
    void SetUp() override;

    void applyTheme(const AppTheme& theme, UiScale scale = UiScale::normal);
    // Plays every running animation in the window to its end at once; endless
    // ones (a spinner) go on.
    void finishAnimations();
    // A left-button press and release in the middle of widget.
    static void tap(QWidget* widget);
    // The colour of one pixel of widget as drawn on screen.
    static QColor pixel(QWidget* widget, QPoint point);
    // True when every channel of actual is within tolerance of expected.
    static bool isClose(const QColor& actual, const QColor& expected, int tolerance = 3);

    ManualClock _clock{QDateTime(QDate(2025, 3, 9), QTime(10, 0))};
    QWidget _window;
};

} // namespace test
