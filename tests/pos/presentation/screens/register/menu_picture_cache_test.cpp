/*
 * Checks which picture addresses may be fetched, how a downloaded body is decoded, and how the
 * cache answers while a picture loads and afterwards. The first two are static functions tested on
 * plain values; the last runs against a fake backend that counts its requests.
 */
#include "pos/presentation/screens/register/menu_picture_cache.h"

#include "support/fake_backend.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Encodes a real PNG in memory. One flat colour keeps the body small, so a large picture is
// refused for its sides and not for its bytes.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(MenuPictureCache, OnlyWebAddressesAreFetched)
{
    // The scheme decides, in upper or lower case. A path alone and an empty text have no scheme
    // and are refused.
    const struct {
        const char* url;
        bool isFetchable;
    } cases[] = {{"https://cdn.kestro.test/naan.png", true},
                 {"http://127.0.0.1:8080/naan.png", true},
                 {"HTTPS://cdn.kestro.test/naan.png", true},
                 {"file:///etc/passwd", false},
                 {"ftp://cdn.kestro.test/naan.png", false},
                 {"data:image/png;base64,iVBORw0KGgo=", false},
                 {"/pictures/naan.png", false},
                 {"", false}};
    for (const auto& testCase : cases) {
        EXPECT_EQ(MenuPictureCache::isFetchable(QString::fromUtf8(testCase.url)), testCase.isFetchable) << testCase.url;
    }
}

// Decoded at tile size; past 4096 pixels a side, past 5 MiB, or not a
// picture at all, nothing is decoded and the tile keeps its placeholder.
TEST(MenuPictureCache, DecodesAtTileSizeWithinItsLimits)
{
    EXPECT_EQ(MenuPictureCache::decode(pngOf({800, 600})).size(), MenuPictureCache::decodedSize);
    // 4096 is still accepted and 4097 is not, on either side. Pictures of any accepted shape come
    // out at the same size.
    EXPECT_EQ(MenuPictureCache::decode(pngOf({4096, 100})).size(), MenuPictureCache::decodedSize);
    EXPECT_TRUE(MenuPictureCache::decode(pngOf({4097, 100})).isNull());
    EXPECT_TRUE(MenuPictureCache::decode(pngOf({100, 4097})).isNull());
    EXPECT_TRUE(MenuPictureCache::decode(QByteArray("not a picture")).isNull());
    QByteArray oversized = pngOf({200, 200});
    // The front is still a readable PNG, but the body is now longer than the limit by the PNG's
    // own length, so only the size check can refuse it.
    oversized.append(QByteArray(MenuPictureCache::maxBodyBytes, '\0'));
    EXPECT_TRUE(MenuPictureCache::decode(oversized).isNull());
}

TEST(MenuPictureCache, FetchesAPictureOnceAndKeepsIt)
{
    test::FakeBackend backend;
    backend.setReply(QStringLiteral("GET"), QStringLiteral("/pictures/naan.png"),
                     {.status = 200, .rawBody = pngOf({720, 520}), .contentType = "image/png"});
    const QString url = backend.apiBaseUrl() + QStringLiteral("/pictures/naan.png");
    MenuPictureCache cache;

    EXPECT_TRUE(cache.picture(url).isNull()) << "the placeholder shows while it loads";
    // Asked again while the first request is still running: this must not start a second one,
    // which the request count below confirms.
    EXPECT_TRUE(cache.picture(url).isNull());
    ASSERT_TRUE(test::waitUntil(&cache, &MenuPictureCache::pictureReady, [&] { return cache.count() == 1; }));

    EXPECT_EQ(cache.picture(url).size(), MenuPictureCache::decodedSize);
    EXPECT_EQ(backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/pictures/naan.png")).size(), 1);
    // The size counted is that of the decoded pixels, not of the PNG that was downloaded.
    EXPECT_EQ(cache.bytes(), cache.picture(url).sizeInBytes());
}
