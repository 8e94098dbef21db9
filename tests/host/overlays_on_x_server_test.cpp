#include "host/register_on_x_server.h"
#include "host/x_server_run_paths.h"

#include "support/qstring_printer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

// Named: the other program tests of this binary may hold the same names.
namespace overlays_on_x_server {
namespace {

const QSize counterScreen(1280, 800);

// The barrier dims what lies under it with black at 54 %.
constexpr double keptByTheBarrier = 1.0 - 0x8A / 255.0;

bool isUnderTheBarrier(QRgb under, QRgb shown)
{
    const auto near = [](int shownChannel, int dimmed) { return std::abs(shownChannel - dimmed) <= 3; };
    return near(qRed(shown), int(std::lround(qRed(under) * keptByTheBarrier)))
        && near(qGreen(shown), int(std::lround(qGreen(under) * keptByTheBarrier)))
        && near(qBlue(shown), int(std::lround(qBlue(under) * keptByTheBarrier)));
}

// What the screen shows around and on an overlay's panel, against the screen
// before the overlay opened.
struct OverlayReading {
    // Of the screen beside the panel (its shadow apart), the share dimmed by the barrier.
    double dimmedBeside = 0;
    // Of the panel's inside (its rounded edge apart), the share where the
    // dimmed screen under it shows through.
    double seenThrough = 0;
};

// What the pointer covers, resting at `pointerRest`, is not judged.
OverlayReading read(const QImage& before, const QImage& after, QRect panel, QPoint pointerRest)
{
    const QRect besideExcluded = panel.adjusted(-32, -32, 32, 32);
    const QRect pointer(pointerRest - QPoint(24, 24), QSize(48, 48));
    int beside = 0;
    int dimmed = 0;
    for (int y = 0; y < after.height(); y += 8) {
        for (int x = 0; x < after.width(); x += 8) {
            if (besideExcluded.contains(x, y) || pointer.contains(x, y)) {
                continue;
            }
            ++beside;
            dimmed += isUnderTheBarrier(before.pixel(x, y), after.pixel(x, y)) ? 1 : 0;
        }
    }
    int inside = 0;
    int through = 0;
    const QRect face = panel.adjusted(20, 20, -20, -20);
    for (int y = face.top(); y <= face.bottom(); y += 2) {
        for (int x = face.left(); x <= face.right(); x += 2) {
            ++inside;
            through += isUnderTheBarrier(before.pixel(x, y), after.pixel(x, y)) ? 1 : 0;
        }
    }
    return {double(dimmed) / std::max(beside, 1), double(through) / std::max(inside, 1)};
}

// The panel an element lies on: the outermost of its holders smaller than
// the screen (the route under it covers the whole window).
QRect panelOf(const test::AccessibleElement& element)
{
    for (const QRect& holder : element.holders) {
        if (holder.size() != counterScreen) {
            return holder;
        }
    }
    return element.extents;
}

// The register on a counter's screen.
class OverlaysOnAnXServer : public ::testing::Test {
protected:
    test::RegisterOnAnXServer _register{counterScreen, test::builtXServerRunPaths()};
};

} // namespace

// Offscreen pictures cannot show it: on a real X server the item options sheet
// and the manager's PIN dialog stand on panels of their own over a dimmed
// register, and the PIN dialog shows its whole keypad and its way out.
TEST_F(OverlaysOnAnXServer, SheetsAndDialogsStandOnOpaquePanelsOverADimmedRegister)
{
    ASSERT_NO_FATAL_FAILURE(_register.pairAndSignIn());
    test::AccessibleTree& screen = _register.tree();

    const test::AccessibleElement karahi =
        screen.waitFor(QStringLiteral("list item"), QStringLiteral("Chicken Karahi"));
    const QImage catalogue = _register.look(QStringLiteral("register"));
    _register.tap(karahi);
    const std::optional<test::AccessibleElement> add =
        screen.waitFor(test::buttonStartingWith(QStringLiteral("Add to Order")));
    ASSERT_TRUE(add.has_value());
    const QRect sheet = panelOf(*add);
    const OverlayReading options =
        read(catalogue, _register.look(QStringLiteral("item_options_sheet")), sheet, _register.pointerRest());
    EXPECT_GT(options.dimmedBeside, 0.97) << "the register beside the item options sheet is not dimmed";
    EXPECT_LT(options.seenThrough, 0.01) << "the register shows through the item options sheet's panel";

    // A tap beside the sheet closes it.
    _register.display().click(QPoint(sheet.left() / 2, sheet.center().y()));
    const std::optional<test::AccessibleElement> till =
        screen.waitFor(test::buttonStartingWith(QStringLiteral("Till #")));
    ASSERT_TRUE(till.has_value());
    _register.tap(*till);
    const test::AccessibleElement xReport =
        screen.waitFor(QStringLiteral("push button"), QStringLiteral("View Mid-Shift X-Report"));
    const QImage centre = _register.look(QStringLiteral("till_control_centre"));
    _register.tap(xReport);
    const test::AccessibleElement title =
        screen.waitFor(QStringLiteral("label"), QStringLiteral("Manager Authorization"));
    const QRect dialog = panelOf(title);
    const OverlayReading pin =
        read(centre, _register.look(QStringLiteral("manager_pin_dialog")), dialog, _register.pointerRest());
    EXPECT_GT(pin.dimmedBeside, 0.97) << "the till control centre beside the PIN dialog is not dimmed";
    EXPECT_LT(pin.seenThrough, 0.01) << "the till control centre shows through the PIN dialog's panel";
    for (const QString& key : {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("0"),
                               QStringLiteral("Cancel")}) {
        const test::AccessibleElement shown = screen.waitFor(QStringLiteral("push button"), key);
        EXPECT_TRUE(dialog.contains(shown.extents)) << key.toStdString() << " lies outside the PIN dialog's panel";
    }
}

// As reported from the counter: the X-report's "Return to Register" leaves
// the till control centre beneath it, and the next tap, on "Orders", opens
// the orders hub at once.
TEST_F(OverlaysOnAnXServer, TheFirstTapAfterTheXReportOpensTheOrdersHub)
{
    ASSERT_NO_FATAL_FAILURE(_register.pairAndSignIn());
    test::AccessibleTree& screen = _register.tree();
    const std::optional<test::AccessibleElement> till =
        screen.waitFor(test::buttonStartingWith(QStringLiteral("Till #")));
    ASSERT_TRUE(till.has_value());
    _register.tap(*till);
    _register.tap(screen.waitFor(QStringLiteral("push button"), QStringLiteral("View Mid-Shift X-Report")));
    screen.waitFor(QStringLiteral("label"), QStringLiteral("Manager Authorization"));
    _register.display().type(QStringLiteral("482913"));
    _register.tap(screen.waitFor(QStringLiteral("push button"), QStringLiteral("Return to Register")));
    ASSERT_TRUE(screen.waitUntilGone(test::buttonStartingWith(QStringLiteral("Return to Register"))));

    _register.tap(screen.waitFor(QStringLiteral("push button"), QStringLiteral("Orders")));

    EXPECT_NO_THROW(screen.waitFor(QStringLiteral("label"), QStringLiteral("ORDERS HUB")));
}

} // namespace overlays_on_x_server
