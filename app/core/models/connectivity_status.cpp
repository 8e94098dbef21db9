/*
 * Builds the two settled states, known and failed; a default-constructed status is still loading.
 */
#include "core/models/connectivity_status.h"

#include <utility>

static const QString noLink = QStringLiteral("none");

ConnectivityStatus ConnectivityStatus::fromLinkTypes(const QStringList& linkTypes)
{
    ConnectivityStatus status;
    status.phase = Phase::known;
    // A single "none" outweighs the other entries, so a list of "wifi" and "none" reads as
    // offline.
    status.isOnline = !linkTypes.contains(noLink);
    return status;
}

ConnectivityStatus ConnectivityStatus::failure(QString error)
{
    ConnectivityStatus status;
    status.phase = Phase::failed;
    status.error = std::move(error);
    return status;
}

bool ConnectivityStatus::isKnownOnline() const
{
    return phase == Phase::known && isOnline;
}
