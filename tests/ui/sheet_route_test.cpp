/*
 * Tests a sheet route inside an 800 by 600 navigator: its panel's size and colour, and the ways it
 * closes. The fixture pushes a home page first, so a depth of 2 means the sheet is up and 1 means
 * it has gone. Tests that need the sheet's answer open it with showSheet and await the result
 * after the closing step; the others push the route directly.
 */
#include "ui/sheet_route.h"

#include "core/theme/kestro_colors_build_context.h"
#include "support/await.h"
#include "ui/page_route.h"
#include "ui/pointer_events.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class SheetRouteTest : public ::testing::Test {
protected:
    SheetRouteTest()
    {
        navigator.resize(800, 600);
        navigator.push(new PageRoute(new QLabel(QStringLiteral("home"))));
        navigator.show();
    }

    static QWidget* body(int height)
    {
        auto* content = new QLabel(QStringLiteral("sheet body"));
        content->setFixedHeight(height);
        return content;
    }

    // Searches the top route only, so it finds the panel just while the sheet is uppermost.
    QWidget* panel() const { return navigator.topRoute()->findChild<QWidget*>(QStringLiteral("sheetPanel")); }

    Navigator navigator;
};

struct DragCase {
    const char* name;
    bool enableDrag;
    int distance;
    std::uint64_t durationMs;
    bool closes;
};

class SheetDrag : public SheetRouteTest, public ::testing::WithParamInterface<DragCase> { };

} // namespace

TEST_F(SheetRouteTest, PanelTakesTheContentsHeightUpToItsOwnLimit)
{
    struct Case {
        int contentHeight;
        SheetOptions options;
        QRect expected;
    };
    // At 600 high, the default limit shows as 540, nine tenths, which leaves the top at 60. With a
    // factor of 0.5 the limit is 300, and a width of 600 is centred at (800 - 600) / 2 = 100.
    const Case cases[] = {
        {200, {}, {0, 400, 800, 200}},
        {1000, {}, {0, 60, 800, 540}},
        {1000, SheetOptions{0.5, 600, true, true, {}}, {100, 300, 600, 300}},
    };
    for (const auto& testCase : cases) {
        navigator.push(new SheetRoute(body(testCase.contentHeight), testCase.options));
        EXPECT_EQ(panel()->geometry(), testCase.expected);
        navigator.pop();
    }
}

TEST_F(SheetRouteTest, PanelIsOpaqueInTheSurfaceOfTheThemeInForce)
{
    for (const KestroColorsExtension& colors : {KestroColorsExtension::light(), KestroColorsExtension::dark()}) {
        KestroColorsBuildContext::install(navigator, colors);
        auto* content = new QWidget;
        content->setFixedHeight(200);
        navigator.push(new SheetRoute(content));

        // A 200 high sheet covers y from 400 to 599, so this pixel lies on the panel; the content
        // is a bare widget with no text to hit.
        EXPECT_EQ(navigator.grab().toImage().pixelColor(400, 500), colors.surface);
        navigator.pop();
    }
}

TEST_F(SheetRouteTest, TapBesideTheSheetClosesItUnlessNotDismissible)
{
    auto answer = showSheet<QString>(&navigator, body(200));
    // The first press lands on the sheet, which starts at y 400, and must leave it open; the
    // second, at y 100, lands above it.
    test::pressAt(&navigator, {400, 500});
    EXPECT_EQ(navigator.depth(), 2);
    test::pressAt(&navigator, {400, 100});
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(test::await(std::move(answer)), std::nullopt);

    navigator.push(new SheetRoute(body(200), SheetOptions{0.9, {}, false, true, {}}));
    test::pressAt(&navigator, {400, 100});
    EXPECT_EQ(navigator.depth(), 2);
}

TEST_P(SheetDrag, DraggingDownFarOrFastClosesTheSheetElseItSpringsBack)
{
    const DragCase& drag = GetParam();
    auto answer = showSheet<QString>(&navigator, body(300), SheetOptions{0.9, {}, true, drag.enableDrag, {}});
    Route* sheet = navigator.topRoute();
    const QRect resting = panel()->geometry();

    test::dragOn(sheet, {400, 320}, {400, 320 + drag.distance}, drag.durationMs);

    if (drag.closes) {
        EXPECT_EQ(navigator.depth(), 1);
        EXPECT_EQ(test::await(std::move(answer)), std::nullopt);
    } else {
        EXPECT_EQ(navigator.depth(), 2);
        EXPECT_EQ(panel()->geometry(), resting);
        // The sheet is still open here, so its answer is pending; removing the routes settles it
        // as empty, and the await can return.
        navigator.removeAll();
        EXPECT_EQ(test::await(std::move(answer)), std::nullopt);
    }
}

// The sheet is 300 high, so a third is 100: 120 passes it and 60 does not. The fling covers the
// same 60 in 40 ms, 1.5 pixels per ms against 0.06. The upward drag is faster still, at 2 per ms,
// but goes the wrong way.
INSTANTIATE_TEST_SUITE_P(Gestures, SheetDrag,
                         ::testing::Values(DragCase{"past_a_third", true, 120, 1000, true},
                                           DragCase{"short_and_slow", true, 60, 1000, false},
                                           DragCase{"short_fling", true, 60, 40, true},
                                           DragCase{"upward", true, -200, 100, false},
                                           DragCase{"drag_disabled", false, 250, 1000, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SheetRouteTest, PanelFollowsTheFingerWhileDragged)
{
    navigator.push(new SheetRoute(body(300)));
    Route* sheet = navigator.topRoute();
    const QRect resting = panel()->geometry();

    test::pressAt(sheet, {400, 320});
    // Sent without a release, so the panel is checked mid-drag: from y 320 to 370 is 50 down.
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 370), QPointF(400, 370), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(sheet, &move);

    EXPECT_EQ(panel()->geometry(), resting.translated(0, 50));
}

TEST_F(SheetRouteTest, ContentClosesTheSheetWithItsValue)
{
    auto* content = body(200);
    auto answer = showSheet<QString>(&navigator, content);

    Route::of(content)->complete(QStringLiteral("collection"));

    EXPECT_EQ(test::await(std::move(answer)), QStringLiteral("collection"));
}
