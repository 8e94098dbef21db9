/*
 * Drives a button that runs a coroutine for each press it accepts and stays busy until that
 * coroutine ends. The actions sleep on the fixture's manual clock, so a tap leaves the button busy
 * until the test advances the time, and a counter tells how many runs were completed. Colours are
 * read from the drawn window, after finishAnimations() where the face may be fading. Besides taps,
 * the tests press the button by keyboard and through the accessibility interface.
 */
#include "core/controls/kestro_async_button.h"

#include "core/controls/controls_fixture.h"
#include "core/services/log_capture.h"
#include "core/theme/kestro_colors_extension.h"
#include "support/wait_until.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The button's actions: named coroutines taking their inputs as parameters.
QCoro::Task<> countAfter(const Clock* clock, int* runs, std::chrono::milliseconds delay)
{
    // The counter rises after the sleep, so it counts finished runs, not started ones. Both
    // pointers must stay valid until the coroutine has ended.
    co_await clock->sleep(delay);
    ++*runs;
}

QCoro::Task<> failAfter(const Clock* clock, int* runs, std::chrono::milliseconds delay)
{
    co_await clock->sleep(delay);
    // Counted before the throw, so a test can tell that the action got as far as its failure.
    ++*runs;
    throw std::runtime_error("printer jammed");
}

// A key pressed and released on `widget`.
void pressKey(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The colour seen when `top` is drawn over an opaque `bottom` at the given opacity, worked out per
// channel: 200 over 100 at 0.65 gives 130 + 35 = 165.
QColor blend(const QColor& top, double opacity, const QColor& bottom)
{
    const auto channel = [opacity](int over, int under) { return qRound(over * opacity + under * (1 - opacity)); };
    return QColor(channel(top.red(), bottom.red()), channel(top.green(), bottom.green()),
                  channel(top.blue(), bottom.blue()));
}

} // namespace

class KestroAsyncButtonTest : public test::ControlsFixture {
protected:
    KestroAsyncButton* button(const QString& label = QStringLiteral("Settle Order"))
    {
        auto* created = new KestroAsyncButton(label, &_window);
        created->setIcon(QIcon(QPixmap(18, 18)));
        created->move(20, 20);
        // No layout manages this button, so it has to be given its size by hand.
        created->resize(created->sizeHint());
        created->show();
        return created;
    }

    // A point on the pill's face beside the content.
    static QColor face(KestroAsyncButton* button)
    {
        // Half way up, the pill's rounded ends reach furthest out, so a point this close to the
        // left edge is still on the face.
        return pixel(button, QPoint(14, KestroAsyncButton::fixedHeight / 2));
    }

    const KestroColorsExtension _colors = KestroColorsExtension::light();
};

TEST_F(KestroAsyncButtonTest, HeightStaysFixedWhileTheContentWidthFollowsTheTextScale)
{
    KestroAsyncButton* settle = button();
    // Starting at 0 lets the first scale pass with any positive width; after that each scale must
    // be strictly wider than the one before, which relies on values() running from small to large.
    int previousWidth = 0;
    for (const UiScale scale : UiScale::values()) {
        applyTheme(AppTheme::light(), scale);
        EXPECT_EQ(settle->sizeHint().height(), 52) << scale.toString().toStdString();
        EXPECT_GT(settle->sizeHint().width(), previousWidth) << scale.toString().toStdString();
        previousWidth = settle->sizeHint().width();
    }
    EXPECT_EQ(settle->height(), 52);
}

TEST_F(KestroAsyncButtonTest, ExpandedFillsItsRowAndShrinksItsLabelToFit)
{
    auto* row = new QWidget(&_window);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* wide = new KestroAsyncButton(QStringLiteral("Close shift and print Z-report"), row);
    wide->setExpanded(true);
    layout->addWidget(wide);
    row->setGeometry(0, 100, 600, 52);
    row->show();
    EXPECT_EQ(wide->width(), 600);

    row->setGeometry(0, 100, 120, 52);
    // The row is visible, so setGeometry() delivers the resize at once and the layout has already
    // fitted the button.
    EXPECT_EQ(wide->width(), 120);
    // The smaller minimum is what lets the layout squeeze the button below its preferred width.
    EXPECT_LT(wide->minimumSizeHint().width(), wide->sizeHint().width());
}

// In a narrow row the icon gives way before the label gets any smaller: a
// squeezed button with an icon paints exactly what one without paints.
TEST_F(KestroAsyncButtonTest, ASqueezedButtonDropsItsIconBeforeItsLabelShrinks)
{
    QPixmap mark(18, 18);
    mark.fill(Qt::black);
    // Paints a fresh button at the given width into an image. grab() needs no shown widget, and
    // the image outlives the button, which is deleted so that none pile up in the window.
    const auto squeezedTo = [this, &mark](int width, bool withIcon) {
        auto* fire = new KestroAsyncButton(QStringLiteral("Fire Round (2)"), &_window);
        fire->setExpanded(true);
        if (withIcon) {
            fire->setIcon(QIcon(mark));
        }
        fire->resize(width, KestroAsyncButton::fixedHeight);
        const QImage painted = fire->grab().toImage();
        delete fire;
        return painted;
    };
    // With room for both, the icon must make a difference. This proves that the comparison can see
    // the icon at all, without which the equal images below would mean nothing.
    EXPECT_NE(squeezedTo(600, true), squeezedTo(600, false));
    for (const int narrow : {170, 120}) {
        EXPECT_EQ(squeezedTo(narrow, true), squeezedTo(narrow, false)) << narrow;
    }
}

TEST_F(KestroAsyncButtonTest, TwoQuickTapsRunTheActionOnce)
{
    KestroAsyncButton* settle = button();
    int runs = 0;
    settle->setOnPressed([this, &runs] { return countAfter(&_clock, &runs, 600ms); });

    tap(settle);
    EXPECT_TRUE(settle->isBusy());
    // The first action is still asleep here. Were this tap taken too, both runs would end in the
    // same advance and the counter would read 2.
    tap(settle);
    _clock.advance(600ms);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(settle->isBusy());

    // A third tap shows that the button accepts presses again once its action has ended.
    tap(settle);
    _clock.advance(600ms);
    EXPECT_EQ(runs, 2);
}

TEST_F(KestroAsyncButtonTest, LoadingShowsTheSpinnerDimsTheFaceAndIgnoresTaps)
{
    KestroAsyncButton* settle = button();
    int runs = 0;
    // The delay is tiny next to the full second advanced below, so an action wrongly started by
    // the tap would be sure to show up in the counter.
    settle->setOnPressed([this, &runs] { return countAfter(&_clock, &runs, 1ms); });
    const QColor idle = face(settle);
    EXPECT_TRUE(isClose(idle, _colors.accent)) << idle.name().toStdString();

    // Loading set from outside makes the button busy although no action of its own is running.
    settle->setLoading(true);
    finishAnimations(); // the face fades
    EXPECT_TRUE(settle->isBusy());
    const QColor dimmed = face(settle);
    // The dimmed face is the accent at 65 % opacity with the window's background showing through.
    const QColor expected = blend(_colors.accent, 0.65, _colors.background);
    EXPECT_TRUE(isClose(dimmed, expected)) << dimmed.name().toStdString() << " vs " << expected.name().toStdString();

    tap(settle);
    _clock.advance(1s);
    EXPECT_EQ(runs, 0);

    settle->setLoading(false);
    finishAnimations();
    EXPECT_TRUE(isClose(face(settle), _colors.accent));
}

TEST_F(KestroAsyncButtonTest, WithoutAnActionItKeepsItsColoursAndIgnoresTaps)
{
    KestroAsyncButton* idle = button();
    tap(idle);
    EXPECT_FALSE(idle->isBusy());
    // Ends any fade the tap might have started, so that the settled colour is compared.
    finishAnimations();
    EXPECT_TRUE(isClose(face(idle), _colors.accent));
}

TEST_F(KestroAsyncButtonTest, AFailingActionResetsTheButtonAndIsLoggedNotThrown)
{
    KestroAsyncButton* settle = button();
    int runs = 0;
    settle->setOnPressed([this, &runs] { return failAfter(&_clock, &runs, 2s); });
    // The capture has to be in place before the action fails, or the log line would be missed.
    const test::LogCapture log;

    tap(settle);
    EXPECT_TRUE(settle->isBusy());
    _clock.advance(2s);
    finishAnimations();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(settle->isBusy());
    EXPECT_TRUE(isClose(face(settle), _colors.accent));
    EXPECT_EQ(log.linesContaining(QStringLiteral("⚠️ [KestroAsyncButton]: printer jammed")).size(), 1);

    // The failure must not leave the button locked: a second tap runs the action again, and fails
    // again.
    tap(settle);
    _clock.advance(2s);
    EXPECT_EQ(runs, 2);
}

TEST_F(KestroAsyncButtonTest, AButtonClosedWhileItsActionRunsIsLeftAlone)
{
    // A QPointer turns null when its object is destroyed, so it can be checked after the delete
    // where a plain pointer would dangle.
    QPointer<KestroAsyncButton> settle = button();
    int runs = 0;
    settle->setOnPressed([this, &runs] { return countAfter(&_clock, &runs, 400ms); });
    tap(settle);
    delete settle.data();
    // The action resumes after its button is gone. Its coroutine holds its inputs as parameters,
    // not as captures of the lambda, so it can still count its run, while the button's own
    // follow-up must not touch the deleted object.
    _clock.advance(400ms);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(settle.isNull());
}

TEST_F(KestroAsyncButtonTest, VariantsPaintTheirColours)
{
    const struct {
        KestroButtonVariant variant;
        QColor face;
    } cases[] = {
        {KestroButtonVariant::primary, _colors.accent},     {KestroButtonVariant::success, _colors.success},
        {KestroButtonVariant::warning, _colors.warning},    {KestroButtonVariant::danger, _colors.danger},
        {KestroButtonVariant::outline, _colors.background},
    };
    // One button goes through all the variants, so each case also checks that setVariant()
    // replaces the colours of the one before.
    KestroAsyncButton* action = button();
    for (const auto& testCase : cases) {
        action->setVariant(testCase.variant);
        const QColor painted = face(action);
        EXPECT_TRUE(isClose(painted, testCase.face))
            << toString(testCase.variant).toStdString() << " " << painted.name().toStdString();
    }
}

TEST_F(KestroAsyncButtonTest, ClickedFiresOnlyForPressesItTakes)
{
    KestroAsyncButton* settle = button();
    int clicks = 0;
    QObject::connect(settle, &QAbstractButton::clicked, settle, [&clicks] { ++clicks; });
    // Without an action the press is not taken, so even the plain clicked signal stays silent.
    tap(settle);
    EXPECT_EQ(clicks, 0); // no action yet

    int runs = 0;
    settle->setOnPressed([this, &runs] { return countAfter(&_clock, &runs, 600ms); });
    tap(settle);
    tap(settle); // busy
    _clock.advance(600ms);
    tap(settle);
    _clock.advance(600ms);

    // Of the three taps made with an action set, the middle one falls in the busy time: two
    // clicks, two runs.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(runs, 2);
}

TEST_F(KestroAsyncButtonTest, TheKeyboardPressesItOnceWhileItIsIdle)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        // Each key gets a fresh button, deleted at the end of its round. By then the clock has
        // been advanced past the action's delay, so no coroutine is left pointing at `runs`.
        const std::unique_ptr<KestroAsyncButton> settle(button());
        int runs = 0;
        settle->setOnPressed([this, &runs] { return countAfter(&_clock, &runs, 600ms); });

        pressKey(settle.get(), key);
        pressKey(settle.get(), key); // busy
        _clock.advance(600ms);
        EXPECT_EQ(runs, 1) << key;

        // Loading must block the keyboard as it blocks taps, so the counter stays at 1.
        settle->setLoading(true);
        pressKey(settle.get(), key);
        _clock.advance(600ms);
        EXPECT_EQ(runs, 1) << key;
    }
}

TEST_F(KestroAsyncButtonTest, TabGivesItAVisibleFocus)
{
    KestroAsyncButton* first = button(QStringLiteral("Cancel"));
    // Tab follows the order of creation unless told otherwise, so this button has to be created
    // after the one that starts with the focus.
    KestroAsyncButton* settle = button();
    // button() puts every button at the same place; without the move the two would overlap and the
    // pixel read could be the other's.
    settle->move(20, 100);
    // Keyboard focus is only given to widgets in the active window, so hasFocus() below depends on
    // this.
    QApplication::setActiveWindow(&_window);
    const QPoint topEdge(settle->width() / 2, 0);
    const QColor unfocused = pixel(settle, topEdge);

    first->setFocus();
    pressKey(first, Qt::Key_Tab);

    ASSERT_TRUE(settle->hasFocus());
    EXPECT_TRUE(isClose(pixel(settle, topEdge), _colors.accentStrong, 40))
        << pixel(settle, topEdge).name().toStdString();
    // The same wide tolerance must reject the unfocused edge, which shows that a match above comes
    // from the focus and not from the tolerance.
    EXPECT_FALSE(isClose(unfocused, _colors.accentStrong, 40)) << unfocused.name().toStdString();
}

TEST_F(KestroAsyncButtonTest, AssistiveTechnologySeesAButtonItCanPress)
{
    KestroAsyncButton* settle = button();
    int runs = 0;
    settle->setOnPressed([this, &runs] { return countAfter(&_clock, &runs, 600ms); });
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(settle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Settle Order"));

    // The press is Qt's own animated click, timed by Qt: its release is awaited.
    ASSERT_NE(accessible->actionInterface(), nullptr);
    bool isClicked = false;
    QObject::connect(settle, &QAbstractButton::clicked, settle, [&isClicked] { isClicked = true; });
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(test::waitUntil(settle, &QAbstractButton::clicked, [&isClicked] { return isClicked; }));
    // Two clocks are at work: Qt's real timer ends the animated click, the manual clock ends the
    // action. Advancing before the click had come through would leave the action still asleep.
    _clock.advance(600ms);
    EXPECT_EQ(runs, 1);
}
