/*
 * Registers itself on the connectivity channel and answers whatever method is called with the same
 * list of link types.
 */
#include "support/fixed_link.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"

namespace bench {

FixedLink::FixedLink(Messenger& messenger, QStringList linkTypes)
    : _linkTypes(std::move(linkTypes))
{
    messenger.setMethodCallHandler(PlatformChannels::connectivity, this, &FixedLink::answer);
}

QCoro::Task<Json> FixedLink::answer(QString method, Json arguments)
{
    Q_UNUSED(method);
    Q_UNUSED(arguments);
    // Made an array up front, so that an empty list answers [] and not null.
    Json types = Json::array();
    for (const QString& type : _linkTypes) {
        types.push_back(type.toStdString());
    }
    co_return types;
}

} // namespace bench
