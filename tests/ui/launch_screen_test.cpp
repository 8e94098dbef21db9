/*
 * Shows a long failure on the launch screen, draws it to an image and checks from the pixels that
 * the text wraps, stays inside the margins and has the theme's text colour. The top left pixel
 * serves as the background, and whatever differs enough from it counts as ink. The same checks run
 * once for each window size listed at the end.
 */
#include "ui/launch_screen.h"

#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_extension.h"
#include "support/ink.h"
#include "support/next_turn.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The longest failure the start-up shows: a keyring that answered in a shape
// nobody asked for, quoted whole.
const QString keyringFailure = QStringLiteral(
    "Kestro POS could not start: the keyring answered \"unexpected answer from the Secret Service: it answered "
    "(a{os}) when asked to read a secret, where (a{o(oayays)}) belongs\". Unlock the keyring and start Kestro POS "
    "again.");

// The smallest rectangle holding every pixel that stands out from the corner's.
QRect inkBounds(const QImage& image)
{
    // This holds only while nothing is drawn in the corner itself.
    const QColor background = image.pixelColor(0, 0);
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int distance = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                + std::abs(pixel.blue() - background.blue());
            // The distance is summed over three channels, so a pixel 20 off in each makes 60 and
            // is still background. This leaves out the faintest edges of smoothed letters.
            if (distance > 60) {
                // Uniting with a null rectangle gives the other one, so the first ink pixel needs
                // no special case. If there is none, the result stays empty, which the caller
                // checks first.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

class LaunchScreenTest : public ::testing::TestWithParam<QSize> { };

} // namespace

TEST_P(LaunchScreenTest, ALongStartUpFailureWrapsWithinTheMarginsInTheBodyText)
{
    const QSize windowSize = GetParam();
    QWidget rootView;
    auto* column = new QVBoxLayout(&rootView);
    // With no margins here, the space around the ink comes from the launch screen alone.
    column->setContentsMargins(0, 0, 0, 0);
    auto* screen = new LaunchScreen(&rootView);
    column->addWidget(screen);
    rootView.resize(windowSize);
    rootView.show();
    screen->showFailure(keyringFailure);
    // Lets the layout settle around the new text before it is drawn.
    test::runPostedEvents();

    const QImage drawn = rootView.grab().toImage();
    const QRect ink = inkBounds(drawn);

    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), LaunchScreen::sideMargin);
    EXPECT_LE(ink.right(), windowSize.width() - LaunchScreen::sideMargin);
    EXPECT_GT(ink.top(), LaunchScreen::sideMargin);
    EXPECT_LT(ink.bottom(), windowSize.height() - LaunchScreen::sideMargin);
    const QFont body = AppTypography::bodyLarge().font();
    // The ink of a single line is no taller than about one font height, so one and a half of them
    // needs a second line.
    EXPECT_GT(ink.height(), QFontMetrics(body).height() * 3 / 2) << "the message stands on one line";
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("startupScreen"))->font(), body);
    // Letter edges are blended with the background, so only the strongest ink can equal the
    // theme's colour exactly.
    EXPECT_EQ(test::strongestInk(drawn, ink, drawn.pixelColor(0, 0)), KestroColorsExtension::light().textPrimary);
}

INSTANTIATE_TEST_SUITE_P(
    CounterScreens, LaunchScreenTest, ::testing::Values(QSize(1024, 768), QSize(1280, 800)),
    [](const ::testing::TestParamInfo<QSize>& row) {
        return QStringLiteral("%1x%2").arg(row.param.width()).arg(row.param.height()).toStdString();
    });
