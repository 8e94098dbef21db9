#include "core/theme/app_icons.h"

#include "core/services/log_capture.h"
#include "support/qstring_printer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The box holding every pixel that is not transparent; empty when none is.
QRect paintedBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// The colours of the pixels drawn fully opaque.
QSet<QRgb> opaqueColors(const QImage& image)
{
    QSet<QRgb> colors;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255) {
                colors.insert(image.pixel(x, y));
            }
        }
    }
    return colors;
}

QImage drawn(const QString& name, int size, const QColor& color)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AppIcons::paint(painter, QRectF(0, 0, size, size), name, color);
    painter.end();
    return image;
}

} // namespace

TEST(AppIcons, TheIconFontIsCompiledIn)
{
    EXPECT_EQ(AppIcons::fontFamily(), QStringLiteral("Material Icons"));
}

// Every name the screens draw is one icon of the font shipped: a name the font
// lacks would otherwise show nothing where a cashier expects a symbol.
TEST(AppIcons, EveryNameTheScreensUseIsAnIconOfTheFont)
{
    for (const char* name : {"backspace", "check_circle", "check", "close", "download", "info", "inventory_2", "person",
                             "print", "shield", "system_update", "tune"}) {
        EXPECT_TRUE(AppIcons::hasIcon(QString::fromLatin1(name))) << name;
    }
}

TEST(AppIcons, AnUnknownNameDrawsNothingAndIsLogged)
{
    const test::LogCapture log;

    const QImage image = drawn(QStringLiteral("printr"), 32, Qt::black);

    EXPECT_FALSE(AppIcons::hasIcon(QStringLiteral("printr")));
    EXPECT_TRUE(paintedBounds(image).isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("no icon named \"printr\"")).size(), 1);
}

// Drawn as the glyph, not as the letters of its name: the icon sits centred in
// its box, fills most of it, and takes the colour asked for.
TEST(AppIcons, AnIconFillsItsBoxCentredInItsColour)
{
    for (const int size : {18, 24, 48}) {
        const QImage image = drawn(QStringLiteral("print"), size, QColor(200, 0, 0));
        const QRect bounds = paintedBounds(image);
        ASSERT_FALSE(bounds.isEmpty()) << size;
        EXPECT_GE(bounds.width(), size * 0.7) << size;
        EXPECT_GE(bounds.height(), size * 0.6) << size;
        EXPECT_LE(std::abs(bounds.center().x() - size / 2), 2) << size;
        EXPECT_LE(std::abs(bounds.center().y() - size / 2), 2) << size;
        EXPECT_EQ(opaqueColors(image), QSet<QRgb>{qRgb(200, 0, 0)}) << size;
    }
}

TEST(AppIcons, TheIconObjectDrawsCrispAtTheDeviceResolution)
{
    const QIcon icon = AppIcons::icon(QStringLiteral("lock"), Qt::black);

    const QPixmap pixmap = icon.pixmap(QSize(24, 24), 2.0);

    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(24, 24));
    EXPECT_EQ(pixmap.size(), QSize(48, 48));
    EXPECT_GE(paintedBounds(pixmap.toImage()).width(), 48 * 0.6);
}

// An icon given no colour is drawn in the foreground of the application's
// theme at each drawing, so a stock control showing it follows the theme.
TEST(AppIcons, AnIconWithoutAColourTakesTheApplicationsForeground)
{
    const QPalette before = QApplication::palette();
    const QIcon icon = AppIcons::icon(QStringLiteral("lock"));
    for (const QColor foreground : {QColor(0xF8, 0xFA, 0xFC), QColor(0x0F, 0x17, 0x2A)}) {
        QPalette palette = before;
        palette.setColor(QPalette::WindowText, foreground);
        QApplication::setPalette(palette);
        const QSet<QRgb> colors = opaqueColors(icon.pixmap(QSize(48, 48), 1.0).toImage());
        EXPECT_EQ(colors, QSet<QRgb>{foreground.rgba()});
    }
    QApplication::setPalette(before);
}
