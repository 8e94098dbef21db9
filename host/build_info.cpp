/*
 * Fills the identity from fixed names and two macros that must expand to string literals.
 */
#include "host/build_info.h"

BuildInfo BuildInfo::current()
{
    return BuildInfo{
        QStringLiteral("Kestro POS"),
        QStringLiteral("com.kestro.pos"),
        QStringLiteral(KESTRO_VERSION),
        QStringLiteral(KESTRO_BUILD_NUMBER),
    };
}
