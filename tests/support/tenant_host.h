#pragma once

#include "core/config/app_env.h"

#include <QLatin1Char>
#include <QString>

#include <string>

namespace test {

// A tenant's host name on the base domain this build serves ("karahicorner.<domain>").
inline std::string onBaseDomain(const char* label)
{
    return (QString::fromLatin1(label) + QLatin1Char('.') + AppEnv::baseDomain()).toStdString();
}

} // namespace test
