/*
 * Passes error reporting on to the host over one channel: start sends the options, updateScope a
 * change of tags or user, and captureEvent a report whose id comes back. The first two ignore what
 * the reply holds and await it for completion or failure.
 */
#include "core/platform/error_reporting_client.h"

#include "core/platform/error_reporting_options.h"
#include "core/platform/error_reporting_scope_update.h"
#include "core/utils/json_read.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"

// Outside the coroutine: GCC 12 rejects braced JSON with literal keys there.
static Json eventArguments(Json event)
{
    return Json{{"event", std::move(event)}};
}

ErrorReportingClient::ErrorReportingClient(Messenger& messenger)
    : _messenger(messenger)
{
}

QCoro::Task<> ErrorReportingClient::start(ErrorReportingOptions options)
{
    co_await _messenger.invokeMethod(PlatformChannels::errorReporting, QStringLiteral("start"), options.toJson());
}

QCoro::Task<> ErrorReportingClient::updateScope(ErrorReportingScopeUpdate update)
{
    co_await _messenger.invokeMethod(PlatformChannels::errorReporting, QStringLiteral("updateScope"), update.toJson());
}

QCoro::Task<QString> ErrorReportingClient::captureEvent(Json event)
{
    // The event is moved into the argument map, so code added below must not use it.
    const Json reply = co_await _messenger.invokeMethod(
        PlatformChannels::errorReporting, QStringLiteral("captureEvent"), eventArguments(std::move(event)));
    co_return JsonRead::toText(reply);
}
