#pragma once

#include "core/models/available_location.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

// The result of pairing a terminal with a tenant; read only.
struct TenantLoginResponse {
    QString token; // the device token; never logged
    qint64 tenantId = 1;
    QString tenantName = QStringLiteral("Kestro Restaurant");
    QString subdomain = QStringLiteral("bare");
    QList<AvailableLocation> locations;
    qint64 defaultLocationId = 1;

    // Reads the reply's "data" map when it has one.
    static TenantLoginResponse fromJson(const Json& json);

    bool operator==(const TenantLoginResponse&) const = default;
};
