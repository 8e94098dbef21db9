#pragma once

#include <QString>
#include <QStringList>

// Whether the terminal has a network link, as far as the platform can tell.
// Deliberately without operator==: every result the monitor reports is
// published again, so watchers see "online" a second time when wired turns
// into wireless.
struct ConnectivityStatus {
    enum class Phase { loading, known, failed };

    Phase phase = Phase::loading;
    bool isOnline = false; // meaningful once known
    QString error;         // why the monitor failed

    // Online exactly when no link is of type "none"; no links at all count as online.
    static ConnectivityStatus fromLinkTypes(const QStringList& linkTypes);
    static ConnectivityStatus failure(QString error);

    // Known and online; a status still loading, or failed, is not.
    bool isKnownOnline() const;
};
