/*
 * Checks and unpacks the JSON arguments of a channel method, and builds the errors that answer a
 * bad call. requireString goes through require, so absence is found before a wrong type, and both
 * end in invalid_arguments, for example "argument url must be a text".
 */
#include "host/plugins/plugin_arguments.h"

#include "engine/channel_error.h"

namespace PluginArguments {

static ChannelError invalid(const char* key, const char* expected)
{
    return ChannelError(
        QStringLiteral("invalid_arguments"),
        QStringLiteral("argument %1 must be %2").arg(QString::fromLatin1(key), QString::fromLatin1(expected)));
}

const Json& require(const Json& arguments, const char* key)
{
    if (!arguments.is_object()) {
        throw invalid(key, "given");
    }
    const auto found = arguments.find(key);
    // An explicit null counts as missing.
    if (found == arguments.end() || found->is_null()) {
        throw invalid(key, "given");
    }
    // Refers into arguments, so it holds only while the caller keeps them alive and unchanged.
    return *found;
}

QString requireString(const Json& arguments, const char* key)
{
    const Json& value = require(arguments, key);
    if (!value.is_string()) {
        throw invalid(key, "a text");
    }
    return QString::fromStdString(value.get<std::string>());
}

Json toJson(const QString& text)
{
    return text.toStdString();
}

Json toJson(const QStringList& texts)
{
    // Starting from an array makes an empty list come out as [] and not as null.
    Json list = Json::array();
    for (const QString& text : texts) {
        list.push_back(text.toStdString());
    }
    return list;
}

ChannelError unknownMethod(const QString& channel, const QString& method)
{
    return ChannelError(QStringLiteral("not_implemented"),
                        QStringLiteral("channel %1 has no method %2").arg(channel, method));
}

} // namespace PluginArguments
