/*
 * Turns a logo, given as a data URL or an http(s) address, into a block of ESC/POS bytes that
 * prints it centred on the roll. The bytes go through fetching, decoding, scaling, ink values and
 * dithering, and then into the raster command. A step that fails logs a warning and ends the
 * request without a logo. Finished blocks are kept in _cache by logo text and roll width, so a
 * repeated request skips all of this.
 */
#include "pos/services/printer/thermal_logo_service.h"

#include "core/api/request_deadline.h"
#include "core/api/unfinished_replies.h"
#include "engine/while_alive.h"
#include "pos/services/printer/encoders/escpos_document.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTransform>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int maxImageWidth = 384;
constexpr int maxImageHeight = 160;
// The bounds every picture the register loads keeps to.
constexpr qint64 maxSourceBytes = 5 * 1024 * 1024;
constexpr int maxDecodedSide = 4096;
// A pixel this transparent or more is background.
constexpr int maxInvisibleAlpha = 64;
constexpr double darkImageMeanLuminance = 120;
constexpr double dotThreshold = 128;

// Deletion is left to the event loop because the coroutine may be resumed from one of the reply's
// own signals, where deleting the reply at once would pull it from under its caller.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

void warn(const QString& text)
{
    qWarning().noquote() << QStringLiteral("⚠️ [ThermalLogoService]: ") + text;
}

QString cacheKey(const QString& logo, int rollDots)
{
    return QStringLiteral("%1:%2:%3").arg(logo).arg(maxImageWidth).arg(rollDots);
}

std::optional<QByteArray> decodeDataUrl(const QString& logo)
{
    const qsizetype comma = logo.indexOf(u',');
    if (comma < 0) {
        warn(QStringLiteral("the logo's data URL has no data"));
        return std::nullopt;
    }
    // Base64 is often wrapped over several lines. The white space has to go first, because the
    // strict decoding below fails on any character outside the alphabet instead of skipping it.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QByteArray base64 = logo.mid(comma + 1).remove(whiteSpace).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        warn(QStringLiteral("the logo's data URL is not Base64"));
        return std::nullopt;
    }
    return *decoded;
}

struct DecodedImage {
    QImage image;
    QImageIOHandler::Transformations orientation;
};

// Takes the bytes by value because QBuffer needs an array it may modify.
std::optional<DecodedImage> decodeImage(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // Orientation is applied only when the image is scaled.
    reader.setAutoTransform(false);
    // Asks for the size before decoding, so an oversized picture is refused without allocating its
    // pixels. A format that cannot tell its size in advance gives an invalid one, which passes
    // this test; the check after reading covers that case.
    const QSize announced = reader.size();
    if (announced.width() > maxDecodedSide || announced.height() > maxDecodedSide) {
        warn(QStringLiteral("the logo is larger than %1 pixels a side").arg(maxDecodedSide));
        return std::nullopt;
    }
    DecodedImage decoded{reader.read(), reader.transformation()};
    if (decoded.image.isNull()) {
        warn(QStringLiteral("the logo is no image: %1").arg(reader.errorString()));
        return std::nullopt;
    }
    if (decoded.image.width() > maxDecodedSide || decoded.image.height() > maxDecodedSide) {
        warn(QStringLiteral("the logo is larger than %1 pixels a side").arg(maxDecodedSide));
        return std::nullopt;
    }
    return decoded;
}

QImage upright(const QImage& image, QImageIOHandler::Transformations orientation)
{
    // Qt defines this value as mirror, flip and a quarter turn together, so it must be tested
    // before the single flags. One turn by 270 degrees gives the same picture.
    if (orientation == QImageIOHandler::TransformationRotate270) {
        return image.transformed(QTransform().rotate(270));
    }
    // Mirroring comes before the quarter turn, as Qt's combined values mean it; the other order
    // would give a different picture.
    QImage turned = image.mirrored(orientation.testFlag(QImageIOHandler::TransformationMirror),
                                   orientation.testFlag(QImageIOHandler::TransformationFlip));
    if (orientation.testFlag(QImageIOHandler::TransformationRotate90)) {
        turned = turned.transformed(QTransform().rotate(90));
    }
    return turned;
}

// First to the width limit, then to the height limit, keeping the aspect ratio
// with nearest-neighbour sampling; an image within both is used as decoded.
QImage scaledForPrinting(DecodedImage decoded)
{
    QImage image = std::move(decoded.image);
    bool isUpright = decoded.orientation == QImageIOHandler::TransformationNone;
    // Both scaling steps call this, and the flag makes sure the picture is turned once at most.
    const auto turnUpright = [&] {
        if (!isUpright) {
            image = upright(image, decoded.orientation);
            isUpright = true;
        }
    };
    if (image.width() > maxImageWidth) {
        turnUpright();
        // For an upright 800 by 600 logo the height becomes 600 * 384 / 800 = 288. That is still
        // over 160, so the next step gives 384 * 160 / 288 = 213 by 160.
        const auto height = std::lround(image.height() * static_cast<double>(maxImageWidth) / image.width());
        image = image.scaled(maxImageWidth, static_cast<int>(height), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (image.height() > maxImageHeight) {
        turnUpright();
        const auto width = std::lround(image.width() * static_cast<double>(maxImageHeight) / image.height());
        image = image.scaled(static_cast<int>(width), maxImageHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return image;
}

// The weights add up to 1, so the result stays within 0 to 255 like the channels.
double luminance(QRgb pixel)
{
    return 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel);
}

// Ink per pixel, 0 to 255: on a light image the dark pixels print, on a dark
// one (mean luminance of its visible pixels below 120) the light ones do.
// Transparent pixels never print.
std::vector<double> inkValues(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    double luminanceSum = 0;
    qint64 visiblePixels = 0;
    for (int y = 0; y < height; ++y) {
        // Reading a row as QRgb needs a 32-bit image whose colours are not premultiplied by alpha.
        // encodeToEscPosRaster converts to ARGB32 before calling.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (qAlpha(row[x]) > maxInvisibleAlpha) {
                luminanceSum += luminance(row[x]);
                ++visiblePixels;
            }
        }
    }
    // With no visible pixel there is nothing to divide by; 128 counts as light, and every value
    // below is 0 anyway.
    const double mean = visiblePixels == 0 ? 128 : luminanceSum / static_cast<double>(visiblePixels);
    const bool isDark = mean < darkImageMeanLuminance;

    std::vector<double> values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            double value = 0;
            if (qAlpha(row[x]) > maxInvisibleAlpha) {
                const double light = luminance(row[x]);
                // A grey of luminance 200 gives 55 ink on a light image and 200 on a dark one.
                value = std::clamp(isDark ? light : 255 - light, 0.0, 255.0);
            }
            values[static_cast<std::size_t>(y) * width + x] = value;
        }
    }
    return values;
}

// Floyd–Steinberg over unclamped values; returns the rows of packed bits,
// bit 7 the leftmost pixel of each byte.
QByteArray ditheredRows(std::vector<double> values, int width, int height, int rowBytes)
{
    // Starts all blank, so only dots need setting, and the spare bits at the end of a row stay
    // blank: a width of 10 takes 2 bytes and leaves 6 bits unused.
    QByteArray bits(static_cast<qsizetype>(rowBytes) * height, '\0');
    const auto at = [&values, width](int x, int y) -> double& {
        return values[static_cast<std::size_t>(y) * width + x];
    };
    // The scan must run left to right and top to bottom, since each pixel passes its error on to
    // pixels not yet visited. The values are this function's own copy and change as it goes.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double old = at(x, y);
            const double ink = old >= dotThreshold ? 255 : 0;
            if (ink > 0) {
                // Pixel 10 lands in byte 1 of its row, as 0x80 >> 2 = 0x20.
                bits[static_cast<qsizetype>(y) * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
            }
            // A value of 100 prints no dot and hands on 100: 43.75 to the right, 18.75 below left,
            // 31.25 below and 6.25 below right. A value of 200 prints a dot and hands on -55,
            // making its neighbours lighter. Shares that would fall outside the image are dropped.
            const double error = old - ink;
            const bool hasRight = x + 1 < width;
            const bool hasBelow = y + 1 < height;
            if (hasRight) {
                at(x + 1, y) += error * 7 / 16;
            }
            if (hasBelow && x > 0) {
                at(x - 1, y + 1) += error * 3 / 16;
            }
            if (hasBelow) {
                at(x, y + 1) += error * 5 / 16;
            }
            if (hasBelow && hasRight) {
                at(x + 1, y + 1) += error * 1 / 16;
            }
        }
    }
    return bits;
}

// Writes the low 16 bits, low byte first: 300 becomes 0x2C 0x01.
void appendLittleEndian(QByteArray& bytes, int value)
{
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
}

} // namespace

ThermalLogoService::ThermalLogoService(LogoFetchTimeouts timeouts, QObject* parent)
    : QObject(parent)
    , _timeouts(timeouts)
{
}

ThermalLogoService::~ThermalLogoService()
{
    // Done in the destructor body, while the member _network still exists.
    abortUnfinishedReplies(_network);
}

QCoro::Task<std::optional<QByteArray>> ThermalLogoService::getRasterLogoBytes(std::optional<QString> logo, int rollDots)
{
    if (!logo || logo->trimmed().isEmpty()) {
        co_return std::nullopt;
    }
    const QString key = cacheKey(*logo, rollDots);
    if (const auto cached = _cache.constFind(key); cached != _cache.cend()) {
        const QByteArray block = *cached;
        co_return block;
    }
    const std::optional<QByteArray> source = co_await whileAlive(this, _sourceBytes(*logo));
    if (!source || source->isEmpty()) {
        co_return std::nullopt;
    }
    // Applies to data URLs as well, which have not met a size limit before this point. Exactly
    // 5242880 bytes still pass.
    if (source->size() > maxSourceBytes) {
        warn(QStringLiteral("the logo is larger than 5 MiB"));
        co_return std::nullopt;
    }
    std::optional<DecodedImage> decoded = decodeImage(*source);
    if (!decoded) {
        co_return std::nullopt;
    }
    const QByteArray block = encodeToEscPosRaster(scaledForPrinting(std::move(*decoded)), rollDots);
    // Only a block with content is kept, so a logo that failed or came out empty is tried afresh
    // on the next request.
    if (!block.isEmpty()) {
        _cache.insert(key, block);
    }
    co_return block;
}

QByteArray ThermalLogoService::encodeToEscPosRaster(const QImage& image, int rollDots)
{
    const int width = image.width();
    const int height = image.height();
    if (width < 1 || height < 1) {
        return {};
    }
    const int rowBytes = (width + 7) / 8;
    const int targetBytes = rollDots >= 1 ? (rollDots + 7) / 8 : rowBytes;
    // Pads narrow images with blank bytes to the full roll width. An image 100 dots wide takes 13
    // bytes; on a 576-dot roll of 72 bytes it gets 29 on the left and 30 on the right. An image at
    // least as wide as the roll gets no margins and is not cut, and a roll width below 1 turns
    // padding off.
    const int leftMargin = rowBytes < targetBytes ? (targetBytes - rowBytes) / 2 : 0;
    const int rightMargin = rowBytes < targetBytes ? targetBytes - rowBytes - leftMargin : 0;

    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QByteArray rows = ditheredRows(inkValues(pixels), width, height, rowBytes);

    QByteArray block;
    block.reserve(16 + static_cast<qsizetype>(leftMargin + rowBytes + rightMargin) * height);
    EscPos::append(block, EscPos::alignCentre);
    EscPos::append(block, EscPos::rasterImage);
    // The raster command takes its width in bytes and its height in dots. The width must equal
    // what the loop below appends per row, or the printer would split the data into rows at the
    // wrong places.
    appendLittleEndian(block, leftMargin + rowBytes + rightMargin);
    appendLittleEndian(block, height);
    for (int y = 0; y < height; ++y) {
        block.append(leftMargin, '\0');
        block.append(rows.mid(static_cast<qsizetype>(y) * rowBytes, rowBytes));
        block.append(rightMargin, '\0');
    }
    // Alignment is a lasting printer setting, so it is put back to the left for whatever is
    // printed after the logo.
    EscPos::append(block, EscPos::alignLeft);
    EscPos::append(block, EscPos::lineFeed);
    return block;
}

QCoro::Task<std::optional<QByteArray>> ThermalLogoService::_sourceBytes(QString logo)
{
    if (logo.startsWith(QLatin1String("data:image"))) {
        co_return decodeDataUrl(logo);
    }
    if (logo.startsWith(QLatin1String("http://")) || logo.startsWith(QLatin1String("https://"))) {
        co_return co_await _download(logo);
    }
    warn(QStringLiteral("the logo is neither a data URL nor an http(s) address"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> ThermalLogoService::_download(QString url)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(_network.get(QNetworkRequest(QUrl(url))));
    // Declared after the reply so that it is destroyed first, while the reply it was given still
    // exists.
    const RequestDeadline deadline(*reply, _timeouts.connect, _timeouts.receive);
    bool isOversized = false;
    QNetworkReply* const pending = reply.get();
    QObject::connect(pending, &QNetworkReply::downloadProgress, pending,
                     [pending, &isOversized](qint64 received, qint64 total) {
                         // The total is -1 when the server does not announce a length, so the
                         // bytes received are checked too. An announced length over the limit
                         // stops the download early.
                         if (received > maxSourceBytes || total > maxSourceBytes) {
                             isOversized = true;
                             pending->abort();
                         }
                     });
    co_await pending;
    // An aborted reply also reports an error, so the deadline and the size are tested before
    // error(); otherwise the log would name a cancelled request and not the cause.
    if (deadline.expired()) {
        warn(QStringLiteral("the logo did not arrive in time"));
        co_return std::nullopt;
    }
    if (isOversized) {
        warn(QStringLiteral("the logo is larger than 5 MiB"));
        co_return std::nullopt;
    }
    if (reply->error() != QNetworkReply::NoError) {
        warn(QStringLiteral("the logo could not be fetched: %1").arg(reply->errorString()));
        co_return std::nullopt;
    }
    co_return reply->readAll();
}
