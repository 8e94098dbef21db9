/*
 * Hands out pictures by URL without waiting: picture() returns the cached image or a null one, and
 * a miss may start a download. A finished download is decoded, cropped to one size, stored and
 * announced with pictureReady. _inFlight and _refused keep repeated calls from starting the same
 * download again.
 */
#include "pos/presentation/screens/register/menu_picture_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

MenuPictureCache::MenuPictureCache(QObject* parent)
    : QObject(parent)
    , _network(new QNetworkAccessManager(this))
{
}

bool MenuPictureCache::isFetchable(const QString& url)
{
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty()
        && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

QImage MenuPictureCache::decode(const QByteArray& body)
{
    if (body.size() > maxBodyBytes) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(body);
    QImageReader reader(&buffer);
    // Asked before read(), so an oversized picture is turned away before its pixels are decoded. A
    // format that reports no size is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxDecodedSide || size.height() > maxDecodedSide) {
        return {};
    }
    const QImage full = reader.read();
    if (full.isNull()) {
        return {};
    }
    // Cover the tile: scaled to fill, cropped around the centre.
    const QImage scaled = full.scaled(decodedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // One side fits exactly and the other may be too long; half of the surplus goes at each end.
    const QRect crop(QPoint((scaled.width() - decodedSize.width()) / 2, (scaled.height() - decodedSize.height()) / 2),
                     decodedSize);
    return scaled.copy(crop);
}

QImage MenuPictureCache::picture(const QString& url)
{
    const auto found = _pictures.constFind(url);
    if (found != _pictures.cend()) {
        _touch(url);
        return *found;
    }
    if (!_inFlight.contains(url) && !_refused.contains(url)) {
        _fetch(url);
    }
    return {};
}

void MenuPictureCache::_fetch(const QString& url)
{
    if (!isFetchable(url)) {
        _refused.insert(url);
        return;
    }
    _inFlight.insert(url);
    QNetworkReply* reply = _network->get(QNetworkRequest(QUrl(url.trimmed())));
    // The body is read only up to the limit: a longer one is cut off unread.
    reply->setReadBufferSize(maxBodyBytes + 1);
    // `total` is -1 while the length is unknown, so `received` is checked as well. abort() still
    // leads to finished, where _onFinished tidies up.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maxBodyBytes || total > maxBodyBytes) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { _onFinished(reply, url); });
}

void MenuPictureCache::_onFinished(QNetworkReply* reply, const QString& url)
{
    reply->deleteLater();
    _inFlight.remove(url);
    // Reads one byte past the limit, so that decode can tell a body that is too long from one that
    // just fits.
    const QImage decoded = reply->error() == QNetworkReply::NoError ? decode(reply->read(maxBodyBytes + 1)) : QImage();
    if (decoded.isNull()) {
        _refused.insert(url);
        return;
    }
    _store(url, decoded);
    emit pictureReady(url);
}

void MenuPictureCache::_store(const QString& url, const QImage& picture)
{
    _pictures.insert(url, picture);
    _recentLast.append(url);
    _bytes += picture.sizeInBytes();
    // _recentLast lists each cached URL once, the longest unused first, and _bytes is the sum of
    // their sizes. A dropped URL is not refused, so the next picture() call fetches it again.
    while (_pictures.size() > maxCachedPictures || _bytes > maxCachedBytes) {
        const QString oldest = _recentLast.takeFirst();
        _bytes -= _pictures.take(oldest).sizeInBytes();
    }
}

void MenuPictureCache::_touch(const QString& url)
{
    _recentLast.removeOne(url);
    _recentLast.append(url);
}
