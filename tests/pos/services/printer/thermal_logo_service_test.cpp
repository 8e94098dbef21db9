#include "pos/services/printer/thermal_logo_service.h"

#include "escpos_stream.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/hang_timeout.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <initializer_list>

using namespace std::chrono_literals;

namespace {

const QRgb black = qRgb(0, 0, 0);
const QRgb white = qRgb(255, 255, 255);

// An image from rows of pixels, alpha kept as given.
QImage imageOf(std::initializer_list<std::initializer_list<QRgb>> rows)
{
    const int width = static_cast<int>(rows.begin()->size());
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_ARGB32);
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (const QRgb pixel : row) {
            image.setPixel(x++, y, pixel);
        }
        ++y;
    }
    return image;
}

// Black on the left half, white on the right: a light logo whose left half prints.
QImage halfBlack(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(white);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            image.setPixel(x, y, black);
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString dataUrl(const QByteArray& bytes)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The shape of a raster block: bytes per row, rows, and the blank bytes
// left and right of the image's first row.
struct BlockShape {
    int width = 0;
    int height = 0;
    int leftMargin = 0;
    int rightMargin = 0;
};

BlockShape shapeOf(const QByteArray& block)
{
    const auto byteAt = [&block](qsizetype i) { return static_cast<unsigned char>(block[i]); };
    BlockShape shape;
    shape.width = byteAt(7) | byteAt(8) << 8;
    shape.height = byteAt(9) | byteAt(10) << 8;
    const QByteArray firstRow = block.mid(11, shape.width);
    while (shape.leftMargin < firstRow.size() && firstRow[shape.leftMargin] == '\0') {
        ++shape.leftMargin;
    }
    while (shape.rightMargin < firstRow.size() && firstRow[firstRow.size() - 1 - shape.rightMargin] == '\0') {
        ++shape.rightMargin;
    }
    return shape;
}

} // namespace

TEST(LogoRaster, SmallImagesGiveTheBlocksWorkedOutByHand)
{
    struct Case {
        const char* name;
        QImage image;
        int rollDots;
        const char* block;
    };
    const Case cases[] = {
        // Mean luminance 159: the black pixels print.
        {"light",
         imageOf({{black, white, white, white, white, white, white, black},
                  {white, white, black, black, black, black, white, white}}),
         8, "1B 61 01 1D 76 30 00 01 00 02 00 81 3C 1B 61 00 0A"},
        // Mean luminance 96, below 120: the white pixels print.
        {"dark",
         imageOf({{white, black, black, black, black, black, black, white},
                  {black, black, white, white, white, white, black, black}}),
         8, "1B 61 01 1D 76 30 00 01 00 02 00 81 3C 1B 61 00 0A"},
        // Alpha 64 and below is background; the mean counts visible pixels only.
        {"half transparent",
         imageOf({{black, black, white, white, white, qRgba(0, 0, 0, 64), qRgba(0, 0, 0, 65), qRgba(0, 0, 0, 0)}}), 8,
         "1B 61 01 1D 76 30 00 01 00 01 00 C2 1B 61 00 0A"},
        // Ten dots on a roll of 40: two bytes centred in five, the spare bits clear.
        {"margins",
         imageOf({{black, black, black, black, black, black, black, black, black, black},
                  {white, white, white, white, white, white, white, white, white, white}}),
         40, "1B 61 01 1D 76 30 00 05 00 02 00 00 FF C0 00 00 00 00 00 00 00 1B 61 00 0A"},
        // Ink 127, 255, 110 over a white row: the first pixel's error pushes the
        // second past 255, and that excess tips the third into a dot.
        {"unclamped diffusion", imageOf({{qRgb(128, 128, 128), black, qRgb(145, 145, 145)}, {white, white, white}}), 0,
         "1B 61 01 1D 76 30 00 01 00 02 00 60 00 1B 61 00 0A"},
        // Dark grey 100 throughout spreads its error over both rows.
        {"grey diffusion",
         imageOf({{qRgb(100, 100, 100), qRgb(100, 100, 100), qRgb(100, 100, 100), qRgb(100, 100, 100)},
                  {qRgb(100, 100, 100), qRgb(100, 100, 100), qRgb(100, 100, 100), qRgb(100, 100, 100)}}),
         -1, "1B 61 01 1D 76 30 00 01 00 02 00 40 50 1B 61 00 0A"},
        // Every visible pixel dark on a transparent ground: a dark image, so
        // nothing prints.
        {"dark on transparent", imageOf({{black, qRgba(255, 255, 255, 0), black, qRgba(255, 255, 255, 0)}}), 8,
         "1B 61 01 1D 76 30 00 01 00 01 00 00 1B 61 00 0A"},
        {"fully transparent", imageOf({{qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)}, {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)}}),
         8, "1B 61 01 1D 76 30 00 01 00 02 00 00 00 1B 61 00 0A"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(
            test::sameStream(ThermalLogoService::encodeToEscPosRaster(c.image, c.rollDots), test::hex(c.block).bytes))
            << c.name;
    }
    EXPECT_TRUE(ThermalLogoService::encodeToEscPosRaster(QImage(), 576).isEmpty());
}

TEST(LogoRaster, LogosAreScaledWithinTheLimitsAndCentredOnTheRoll)
{
    struct Case {
        int width;
        int height;
        int rollDots;
        BlockShape shape;
    };
    const Case cases[] = {
        // 1000 × 500 becomes 384 × 192, then 320 × 160.
        {1000, 500, 576, {72, 160, 16, 16}},
        {100, 50, 384, {48, 50, 17, 18}},
        {400, 100, 384, {48, 96, 0, 0}},
        {300, 400, 576, {72, 160, 28, 29}},
    };
    for (const Case& c : cases) {
        ThermalLogoService service;
        const auto block =
            test::await(service.getRasterLogoBytes(dataUrl(encoded(halfBlack(c.width, c.height))), c.rollDots));
        ASSERT_TRUE(block.has_value()) << c.width << "x" << c.height;
        const BlockShape shape = shapeOf(*block);
        EXPECT_EQ(shape.width, c.shape.width) << c.width << "x" << c.height;
        EXPECT_EQ(shape.height, c.shape.height) << c.width << "x" << c.height;
        EXPECT_EQ(shape.leftMargin, c.shape.leftMargin) << c.width << "x" << c.height;
        EXPECT_GE(shape.rightMargin, c.shape.rightMargin) << c.width << "x" << c.height;
    }
}

TEST(LogoRaster, OrientationIsAppliedOnlyWhenTheImageIsScaled)
{
    // Qt writes no orientation of its own, so the EXIF block (orientation 6:
    // turn 90 degrees clockwise) goes in by hand right after the start marker.
    const auto rotatedJpeg = [](int width, int height) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        halfBlack(width, height).save(&buffer, "JPEG");
        const QByteArray exif = test::hex("FF E1 00 22 45 78 69 66 00 00 4D 4D 00 2A 00 00 00 08 00 01 "
                                          "01 12 00 03 00 00 00 01 00 06 00 00 00 00 00 00")
                                    .bytes;
        return bytes.insert(2, exif);
    };
    QByteArray wide = rotatedJpeg(500, 100);
    QBuffer probe(&wide);
    ASSERT_EQ(QImageReader(&probe).transformation(), QImageIOHandler::TransformationRotate90);

    ThermalLogoService service;
    // Scaled: turned upright to 100 × 500 first, then to 32 × 160.
    const auto scaled = test::await(service.getRasterLogoBytes(dataUrl(wide), 576));
    ASSERT_TRUE(scaled.has_value());
    EXPECT_EQ(shapeOf(*scaled).height, 160);
    EXPECT_EQ(shapeOf(*scaled).leftMargin, 34);
    // Within the limits: printed as decoded, 300 × 100.
    const auto asDecoded = test::await(service.getRasterLogoBytes(dataUrl(rotatedJpeg(300, 100)), 576));
    ASSERT_TRUE(asDecoded.has_value());
    EXPECT_EQ(shapeOf(*asDecoded).height, 100);
}

TEST(LogoRaster, DataUrlsDecodeAcrossLineBreaksAndOtherTextsGiveNone)
{
    ThermalLogoService service;
    const QString logo = dataUrl(encoded(halfBlack(16, 4)));
    QString broken = logo;
    for (qsizetype at = broken.size() - 10; at > broken.indexOf(u',') + 1; at -= 10) {
        broken.insert(at, at % 20 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" \t"));
    }
    const auto whole = test::await(service.getRasterLogoBytes(logo, 384));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(test::await(service.getRasterLogoBytes(broken, 384)), whole);

    const QString noLogos[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("data:image/png;base64"),
        QStringLiteral("data:image/png;base64,@@@not-base64@@@"),
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("plain text").toBase64()),
        QStringLiteral("/var/lib/kestro/logo.png"),
        QStringLiteral("ftp://127.0.0.1/logo.png"),
        QStringLiteral("HTTP://127.0.0.1/logo.png"),
    };
    for (const QString& text : noLogos) {
        EXPECT_EQ(test::await(service.getRasterLogoBytes(text, 576)), std::nullopt) << text.toStdString();
    }
    EXPECT_EQ(test::await(service.getRasterLogoBytes(std::nullopt, 576)), std::nullopt);
}

namespace {

// A logo served by the fake back end on loopback.
class ServedLogo : public ::testing::Test {
protected:
    static constexpr auto path = "/assets/logo.png";

    QString url() const { return backend.apiBaseUrl() + QLatin1String(path); }
    qsizetype fetches() const { return backend.requestsTo(QStringLiteral("GET"), QLatin1String(path)).size(); }

    void serve(test::ScriptedReply reply) { backend.setReply(QStringLiteral("GET"), QLatin1String(path), reply); }

    static test::ScriptedReply png(QByteArray bytes)
    {
        return {.rawBody = std::move(bytes), .contentType = "image/png"};
    }

    // Only a fault runs these out: the answers that come come whole.
    const LogoFetchTimeouts timeouts{.connect = test::hangTimeout, .receive = test::hangTimeout};
    test::FakeBackend backend;
    ThermalLogoService service{timeouts};
};

} // namespace

TEST_F(ServedLogo, FetchesOncePerRollWidth)
{
    serve(png(encoded(halfBlack(200, 40))));
    const auto wide = test::await(service.getRasterLogoBytes(url(), 576));
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(test::await(service.getRasterLogoBytes(url(), 576)), wide);
    EXPECT_EQ(fetches(), 1);

    const auto narrow = test::await(service.getRasterLogoBytes(url(), 384));
    ASSERT_TRUE(narrow.has_value());
    EXPECT_NE(narrow, wide);
    EXPECT_EQ(shapeOf(*narrow).width, 48);
    EXPECT_EQ(fetches(), 2);
}

TEST_F(ServedLogo, AFailedFetchGivesNoneAndIsTriedAgain)
{
    QImage tooTall(1, 4097, QImage::Format_ARGB32);
    tooTall.fill(black);
    struct Case {
        const char* name;
        test::ScriptedReply reply;
    };
    const Case failures[] = {
        {"not an image", png("<html>gateway</html>")},
        {"more than 4096 pixels high", png(encoded(tooTall))},
        {"more than 5 MiB", png(QByteArray(5 * 1024 * 1024 + 1, 'x'))},
        {"an error answer", {.status = 404, .rawBody = encoded(halfBlack(16, 4))}},
        {"a body cut off", {.rawBody = encoded(halfBlack(16, 4)), .cutOffBody = true}},
    };
    serve(png(encoded(halfBlack(16, 4))));
    for (const Case& failure : failures) {
        backend.clearRequests();
        backend.queueReply(QStringLiteral("GET"), QLatin1String(path), failure.reply);
        ThermalLogoService fresh{timeouts};
        EXPECT_EQ(test::await(fresh.getRasterLogoBytes(url(), 576)), std::nullopt) << failure.name;
        EXPECT_TRUE(test::await(fresh.getRasterLogoBytes(url(), 576)).has_value()) << failure.name;
        EXPECT_EQ(fetches(), 2) << failure.name;
    }
}

// An answer that has not come when the time-out ends gives none, and the next
// print asks again. The answers are held, so only the time-out ends the wait.
TEST_F(ServedLogo, AnAnswerLaterThanTheTimeOutGivesNoneAndTheNextPrintAsksAgain)
{
    serve(png(encoded(halfBlack(16, 4))));
    ThermalLogoService impatient{{.connect = test::hangTimeout, .receive = 300ms}};

    for (qsizetype attempt = 1; attempt <= 2; ++attempt) {
        const auto held = backend.holdNext(QStringLiteral("GET"), QLatin1String(path));
        EXPECT_EQ(test::await(impatient.getRasterLogoBytes(url(), 576)), std::nullopt) << "attempt " << attempt;
        EXPECT_TRUE(backend.waitForRequests(QStringLiteral("GET"), QLatin1String(path), attempt));
        held->release(); // the late answer finds nobody waiting
    }
}
