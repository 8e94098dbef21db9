/*
 * Declares the client that fetches the program's details from the host.
 */
#pragma once

#include "core/platform/application_info.h"

#include <qcoro/qcorotask.h>

class Messenger;

// The platform's application-information query.
class ApplicationInfoClient {
public:
    explicit ApplicationInfoClient(Messenger& messenger);

    QCoro::Task<ApplicationInfo> info();

private:
    // Held by reference, so the messenger must outlive this client.
    Messenger& _messenger;
};
