/*
 * Checks a chip's taps, its busy state and how it is painted in its selected looks. The chip
 * reports clicks but leaves its selection to the owner, so the tests set selection and busy state
 * themselves. Painted colours are compared at points computed from the chip's size.
 */
#include "core/controls/kestro_chip.h"

#include "core/controls/controls_fixture.h"
#include "core/controls/kestro_spinner.h"

#include "support/qstring_printer.h"

class KestroChipTest : public test::ControlsFixture {
protected:
    KestroChip* chip(const QString& text)
    {
        auto* created = new KestroChip(text, &_window);
        created->resize(created->sizeHint());
        created->show();
        return created;
    }
};

TEST_F(KestroChipTest, ATapIsReportedAndTheOwnerDecidesTheSelection)
{
    KestroChip* preset = chip(QStringLiteral("Rs. 5,000"));
    EXPECT_GE(preset->height(), 44);
    int clicks = 0;
    QObject::connect(preset, &QAbstractButton::clicked, preset, [&clicks] { ++clicks; });
    tap(preset);
    EXPECT_EQ(clicks, 1);
    // The click alone must not select the chip, and further down a click on a selected chip must
    // not clear it.
    EXPECT_FALSE(preset->isSelected());

    preset->setSelected(true);
    tap(preset);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(preset->isSelected());
}

TEST_F(KestroChipTest, ABusyChipShowsItsSpinnerAndDropsTaps)
{
    KestroChip* sync = chip(QString());
    sync->setIconName(QStringLiteral("sync"));
    int clicks = 0;
    QObject::connect(sync, &QAbstractButton::clicked, sync, [&clicks] { ++clicks; });
    int busy = 0;
    QObject::connect(sync, &KestroChip::busyChanged, sync, [&busy] { ++busy; });

    sync->setBusy(true);
    tap(sync);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(sync->findChild<KestroSpinner*>()->isVisible());

    sync->setBusy(false);
    tap(sync);
    EXPECT_EQ(clicks, 1);
    // One signal for going busy and one for coming back; the dropped tap adds none.
    EXPECT_EQ(busy, 2);
}

TEST_F(KestroChipTest, ASelectedFilledChipTakesItsToneWithTextThatReads)
{
    const KestroColorsExtension colors = KestroColorsExtension::light();
    KestroChip* all = chip(QStringLiteral("All Items"));
    all->setSelectedLook(KestroChip::SelectedLook::filled);
    all->setCount(24);
    // As far in from the left as it is down from the top: (22, 22) on a chip 44 high.
    const QPoint inside(all->height() / 2, all->height() / 2);
    EXPECT_TRUE(isClose(pixel(all, inside), colors.surface)) << pixel(all, inside).name().toStdString();

    all->setSelected(true);
    EXPECT_TRUE(isClose(pixel(all, inside), colors.accent)) << pixel(all, inside).name().toStdString();
    // The label on the accent is black, as on the primary button: white would not read.
    const QImage face = all->grab().toImage();
    bool hasDarkInk = false;
    // Scans the row at half height, where the label's strokes cross it; a single dark pixel is
    // enough to tell black ink from white.
    for (int x = 0; x < face.width(); ++x) {
        hasDarkInk = hasDarkInk || face.pixelColor(x, face.height() / 2).lightness() < 60;
    }
    EXPECT_TRUE(hasDarkInk);
}

TEST_F(KestroChipTest, AChipOutlinedInItsToneWearsItFaintlyIdleAndStronglySelected)
{
    using Lerp = KestroColorsExtension;
    const KestroColorsExtension colors = KestroColorsExtension::light();
    KestroChip* network = chip(QStringLiteral("Wi-Fi / LAN"));
    const int bare = network->sizeHint().width();
    network->setTone(&KestroColorsExtension::success);
    network->setSelectedLook(KestroChip::SelectedLook::outlinedInTone);
    network->setBadge(QStringLiteral("Port 9100"));
    // Tone, look and badge were set after chip() had sized it, and no layout follows the wider
    // size hint.
    network->resize(network->sizeHint());
    EXPECT_GT(network->width(), bare + QFontMetrics(network->font()).horizontalAdvance(QStringLiteral("Port")));

    // The badge's pill ends a padding short of the chip's right edge.
    const QPoint inFace(network->height() / 2, 6);
    // From the right: 14 of padding, then 8 into the pill, and 9 above the middle. On a chip 200
    // wide and 44 high that is (178, 13).
    const QPoint inPill(network->width() - 14 - 8, network->height() / 2 - 9);
    EXPECT_TRUE(isClose(pixel(network, inFace), colors.surface)) << pixel(network, inFace).name().toStdString();
    const QColor idlePill = Lerp::lerpColor(colors.surface, colors.success, 0.12);
    EXPECT_TRUE(isClose(pixel(network, inPill), idlePill)) << pixel(network, inPill).name().toStdString();

    // Selected out of sight, it takes its selected look at once.
    network->hide();
    network->setSelected(true);
    network->show();
    const QColor face = Lerp::lerpColor(colors.surface, colors.success, 0.12);
    EXPECT_TRUE(isClose(pixel(network, inFace), face)) << pixel(network, inFace).name().toStdString();
    // The selected pill is tinted on top of the already tinted face, so it still stands out from
    // it.
    const QColor selectedPill = Lerp::lerpColor(face, colors.success, 0.25);
    EXPECT_TRUE(isClose(pixel(network, inPill), selectedPill)) << pixel(network, inPill).name().toStdString();

    network->setSelected(false);
    network->setBadge(QString());
    // Removing the badge gives back exactly the width measured before it was set.
    EXPECT_EQ(network->sizeHint().width(), bare);
}
