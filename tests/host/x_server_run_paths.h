#pragma once

#include "host/register_on_x_server.h"

namespace test {

// The programs this build made, and the build's folder for the looks.
inline XServerRunPaths builtXServerRunPaths()
{
    return {QStringLiteral(KESTRO_LOOPBACK_PROGRAM_PATH), QStringLiteral(DEV_BACKEND_PATH),
            QStringLiteral(X_SERVER_SCREENS_DIR)};
}

} // namespace test
