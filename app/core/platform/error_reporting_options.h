#pragma once

#include "core/utils/json.h"

#include <QString>

// How the platform's error-reporting client starts.
struct ErrorReportingOptions {
    QString address; // where reports go: https, or http on loopback
    QString environment;
    QString release;
    double tracesSampleRate = 0.0;
    bool isAppHangTrackingEnabled = false;
    int appHangTimeoutSeconds = 10;

    Json toJson() const;
};
