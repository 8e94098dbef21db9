#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Menu pictures fetched once and kept decoded at tile size. Only http(s)
// addresses are fetched; a body over 5 MiB or a picture over 4096 × 4096 is
// refused unread, and a refused or failed picture keeps its placeholder. The
// memory holds at most 500 pictures and 150 MiB, the least recently shown
// going first.
class MenuPictureCache : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maxBodyBytes = 5 * 1024 * 1024;
    static constexpr int maxDecodedSide = 4096;
    static constexpr QSize decodedSize{360, 260};
    static constexpr qint64 maxCachedBytes = 150LL * 1024 * 1024;
    static constexpr int maxCachedPictures = 500;

    explicit MenuPictureCache(QObject* parent = nullptr);

    // The picture when it is here; otherwise starts fetching it (once) and
    // gives a null image meanwhile.
    QImage picture(const QString& url);
    // Whether the address may be fetched at all.
    static bool isFetchable(const QString& url);
    // The body as a tile picture, or a null image when it breaks a limit.
    static QImage decode(const QByteArray& body);

    int count() const { return static_cast<int>(_pictures.size()); }
    qint64 bytes() const { return _bytes; }

signals:
    void pictureReady(const QString& url);

private:
    void _fetch(const QString& url);
    void _onFinished(QNetworkReply* reply, const QString& url);
    void _store(const QString& url, const QImage& picture);
    void _touch(const QString& url);

    QNetworkAccessManager* _network;
    QHash<QString, QImage> _pictures;
    QList<QString> _recentLast; // least recently shown first
    qint64 _bytes = 0;
    QSet<QString> _inFlight;
    QSet<QString> _refused;
};
