/*
 * Puts dialogs on a real Navigator and checks where their card lands, what they paint and which
 * taps close them. The fixture leaves one page on the stack, so an open dialog makes the depth 2
 * and a closed one brings it back to 1. Geometry is read from the content widget itself, while
 * colours are read from pixels of a grabbed picture of the navigator. Cases that loop over one
 * navigator pop their dialog before the next one is pushed.
 */
#include "ui/dialog_route.h"

#include "core/theme/kestro_colors_build_context.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "ui/page_route.h"
#include "ui/pointer_events.h"

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

namespace {

// A card body that wishes for a size but can be squeezed, like a scrolling form.
class WishedSize : public QLabel {
public:
    explicit WishedSize(QSize wished)
        : QLabel(QStringLiteral("card"))
        , _wished(wished)
    {
    }
    // The wish goes in through the hint alone, with no minimum size set, so a layout may still
    // give the card less.
    QSize sizeHint() const override { return _wished; }

private:
    QSize _wished;
};

class DialogRouteTest : public ::testing::Test {
protected:
    DialogRouteTest()
    {
        // The expected rectangles and tap points below are worked out from this size.
        navigator.resize(800, 600);
        navigator.push(new PageRoute(new QLabel(QStringLiteral("home"))));
        navigator.show();
    }

    static QWidget* card(QSize size) { return new WishedSize(size); }

    Navigator navigator;
};

struct TapCase {
    const char* name;
    bool barrierDismissible;
    QPoint position;
    bool closes;
};

class DialogTap : public DialogRouteTest, public ::testing::WithParamInterface<TapCase> { };

} // namespace

TEST_P(DialogTap, OnlyATapOnADismissibleBarrierClosesWithNone)
{
    const TapCase& tap = GetParam();
    // The dialog is on the stack as soon as this returns, before anyone awaits the answer; the
    // depth check relies on that.
    auto answer = showDialog<bool>(&navigator, card({300, 200}), DialogOptions{tap.barrierDismissible, {}});
    ASSERT_EQ(navigator.depth(), 2);

    test::pressAt(&navigator, tap.position);

    EXPECT_EQ(navigator.depth(), tap.closes ? 1 : 2);
    // A dialog that stays open has no answer yet, so there is nothing to await in the other cases.
    if (tap.closes) {
        EXPECT_EQ(test::await(std::move(answer)), std::nullopt);
    }
}

// A 300 by 200 card centred in 800 by 600 covers x 250 to 549 and y 200 to 399, so (20, 20) is
// barrier and (400, 300) is card.
INSTANTIATE_TEST_SUITE_P(Barrier, DialogTap,
                         ::testing::Values(TapCase{"outside", true, {20, 20}, true},
                                           TapCase{"on_the_card", true, {400, 300}, false},
                                           TapCase{"outside_not_dismissible", false, {20, 20}, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(DialogRouteTest, CardIsCentredAndNeverLargerThanTheNavigator)
{
    struct Case {
        QSize wished;
        QRect expected;
    };
    // The first card is centred: (800 - 300) / 2 = 250 and (600 - 200) / 2 = 200. The second
    // wishes for more than there is both ways and is cut to the navigator's whole area.
    const Case cases[] = {
        {{300, 200}, {250, 200, 300, 200}},
        {{2000, 900}, {0, 0, 800, 600}},
    };
    for (const auto& testCase : cases) {
        auto* content = card(testCase.wished);
        navigator.push(new DialogRoute(content));
        EXPECT_EQ(content->geometry(), testCase.expected);
        navigator.pop();
    }
}

TEST_F(DialogRouteTest, CardFollowsTheNavigatorsSize)
{
    auto* content = card({300, 200});
    navigator.push(new DialogRoute(content));

    // Resized while the dialog is open: the card keeps its size and moves to (400 - 300) / 2 = 50
    // and (300 - 200) / 2 = 50.
    navigator.resize(400, 300);

    EXPECT_EQ(content->geometry(), QRect(50, 50, 300, 200));
}

TEST_F(DialogRouteTest, BarrierTakesTheOptionsColourElseTheNavigators)
{
    OverlayColors colors;
    colors.barrier = QColor(10, 20, 30);
    navigator.setOverlayColors(colors);
    struct Case {
        std::optional<QColor> option;
        QColor expected;
    };
    const Case cases[] = {{std::nullopt, QColor(10, 20, 30)}, {QColor(200, 100, 50), QColor(200, 100, 50)}};
    for (const auto& testCase : cases) {
        navigator.push(new DialogRoute(card({100, 100}), DialogOptions{true, testCase.option}));
        // A centred 100 by 100 card begins at (350, 250), so (5, 5) shows the barrier. Both
        // colours are opaque, so the page beneath does not tint the pixel.
        EXPECT_EQ(navigator.grab().toImage().pixelColor(5, 5), testCase.expected);
        navigator.pop();
    }
}

// Content that paints nothing of its own (a plain form) still stands on an
// opaque card: nothing of the page under the barrier shows through it.
TEST_F(DialogRouteTest, RoutePaintsAnOpaqueCardInTheSurfaceOfTheThemeInForce)
{
    for (const KestroColorsExtension& colors : {KestroColorsExtension::light(), KestroColorsExtension::dark()}) {
        KestroColorsBuildContext::install(navigator, colors);
        auto* content = new WishedSize({300, 200});
        // Without text no letter can fall on a sampled pixel.
        content->setText(QString());
        navigator.push(new DialogRoute(content));
        const QImage picture = navigator.grab().toImage();

        EXPECT_EQ(picture.pixelColor(400, 300), colors.surface);
        // Ten pixels inside the card's left edge at x 250, so the surface must reach beyond the
        // middle.
        EXPECT_EQ(picture.pixelColor(260, 300), colors.surface);
        // The middle of the card's top row, where the border runs.
        EXPECT_EQ(picture.pixelColor(400, 200), colors.border);
        // Beside the card's rounded corner lies the barrier.
        EXPECT_NE(picture.pixelColor(250, 200), colors.surface);
        navigator.pop();
    }
}

TEST_F(DialogRouteTest, CardGrowsWhenItsContentDoes)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("Amount")));
    auto* failure = new QLabel(QStringLiteral("Amount must be above zero.\nTry again."));
    failure->hide();
    layout->addWidget(failure);
    navigator.push(new DialogRoute(content));
    // Measured while the failure is hidden, since a hidden widget takes no room in the layout.
    const int before = content->height();

    // A failure shown under the form, as a dialog that stays open does.
    failure->show();
    // Qt posts its layout requests, so the new height arrives only once the events have run.
    test::runPostedEvents();

    EXPECT_GT(content->height(), before);
    // The card must grow from its middle; growing only downwards would pass the height check but
    // not this one.
    EXPECT_EQ(content->geometry().center(), navigator.rect().center());
}
