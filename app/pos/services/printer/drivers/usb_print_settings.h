#pragma once

#include "core/config/app_env.h"

#include <QString>

#include <chrono>

// The print-service programs that USB printing runs and how long it waits for
// them. The defaults are the platform's commands and the build's USB backend.
struct UsbPrintSettings {
    QString lprProgram = QStringLiteral("lpr");
    QString lpinfoProgram = QStringLiteral("lpinfo");
    QString lpstatProgram = QStringLiteral("lpstat");
    QString usbBackendProgram = AppEnv::cupsUsbBackend();
    // `lpr` still running this long after its input closed is killed and the job fails.
    std::chrono::milliseconds lprExitLimit{30'000};
    // A listing still running this long is killed and its printers left out.
    std::chrono::milliseconds listingExitLimit{10'000};
    // A backend still running this long counts as sent and is left to finish.
    std::chrono::milliseconds backendExitWait{350};
};
