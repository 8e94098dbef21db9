#pragma once

#include <QString>

namespace test {

// What the client says when a request fails, as the cashier reads it.
inline const QString timeoutMessage =
    QStringLiteral("The server request timed out. Please check server responsiveness.");
inline const QString networkMessage =
    QStringLiteral("Unable to connect to the POS server. Please check your network connection.");

} // namespace test
