#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QImage;

struct LogoFetchTimeouts {
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds receive{3000};
};

// Turns the branch's logo (a data URL or an http(s) address) into a ready
// ESC/POS raster block, centred on the roll, and keeps it for the life of the
// service: after the first print on a roll width a receipt costs one lookup.
// A failed attempt is not kept, so the next print tries again.
class ThermalLogoService : public QObject {
    Q_OBJECT

public:
    explicit ThermalLogoService(LogoFetchTimeouts timeouts = {}, QObject* parent = nullptr);
    // Downloads still under way end unfetched, at once: a reply the network
    // manager deletes unfinished would leave its print waiting forever.
    ~ThermalLogoService() override;

    // Never fails: no logo, a fetch or decoding failure, or a picture past the
    // bounds (5 MiB read, 4096 × 4096 pixels) all complete with none.
    QCoro::Task<std::optional<QByteArray>> getRasterLogoBytes(std::optional<QString> logo, int rollDots = 576);

    // One GS v 0 image with its own centring, one bit per dot from
    // Floyd–Steinberg diffusion; empty for an image without pixels.
    static QByteArray encodeToEscPosRaster(const QImage& image, int rollDots);

private:
    QCoro::Task<std::optional<QByteArray>> _sourceBytes(QString logo);
    QCoro::Task<std::optional<QByteArray>> _download(QString url);

    LogoFetchTimeouts _timeouts;
    QNetworkAccessManager _network;
    QHash<QString, QByteArray> _cache;
};
