/*
 * Turns exceptions into JSON reports, filters them and hands them to the attached error-reporting
 * client, along with a scope describing the terminal. The order is attach, then init or start,
 * then the other operations, which return early until a start has succeeded. The static methods
 * work on the one shared instance, whose state is a guarded client pointer and a flag.
 * captureException builds an event, passes it through _beforeSendFilter and sends what is left.
 * Standard exceptions from the client are caught here and, in most places, logged.
 */
#include "core/services/telemetry_service.h"

#include "core/api/api_exception.h"
#include "core/config/app_env.h"
#include "core/config/terminal_config_service.h"
#include "core/platform/error_reporting_client.h"
#include "core/utils/json_read.h"

#include <QDebug>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace {

// The type and text of an error, as a report shows them.
struct ErrorDescription {
    QString type;
    QString text;
};

// Turns a compiler type name into a readable one, for instance "St13runtime_error" into
// "std::runtime_error". If demangling fails, the raw name is used.
QString demangle(const std::type_info* type)
{
    if (type == nullptr) {
        return QStringLiteral("unknown");
    }
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer releases it with free rather
    // than delete.
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                           &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type->name());
}

// Rethrows the error so that the runtime can name its type. The lookup must happen inside the
// handler, while the exception is current, and it gives the thrown type even though the handler
// catches a std::exception reference.
ErrorDescription describe(const std::exception_ptr& error)
{
    if (!error) {
        return {QStringLiteral("unknown"), QStringLiteral("unknown error")};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        return {demangle(abi::__cxa_current_exception_type()), QString::fromUtf8(known.what())};
    } catch (...) {
        return {demangle(abi::__cxa_current_exception_type()), QStringLiteral("unknown error")};
    }
}

// A failure that only means the terminal is offline: no answer at the socket or
// TLS level, or a host name that could not be looked up.
bool isBenignNetworkFailure(const std::exception_ptr& error)
{
    // The pointer must not be null here, and _beforeSendFilter checks that first. An ApiException
    // counts when it has no status and carries one of the two codes; every other error falls
    // through to the text test below.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& failure) {
        // A status means that a server answered, so the terminal was not offline, whatever the
        // code says.
        if (!failure.status().has_value()
            && (failure.code() == QStringLiteral("CONNECTION_REFUSED")
                || failure.code() == QStringLiteral("NETWORK_ERROR"))) {
            return true;
        }
    } catch (...) {
    }
    const QString text = describe(error).text;
    return text.contains(QStringLiteral("connectionError")) || text.contains(QStringLiteral("Failed host lookup"));
}

// Looks through the report's exception list for a hang, by exact type or by a phrase within the
// value. A report without such a list is not a hang. The two spellings differ in case, and both
// tests are case-sensitive.
bool isHangReport(const Json& report)
{
    const auto exceptions = report.find("exceptions");
    if (exceptions == report.end() || !exceptions->is_array()) {
        return false;
    }
    for (const Json& entry : *exceptions) {
        const std::string type = entry.value("type", std::string());
        const std::string value = entry.value("value", std::string());
        if (type == "App Hanging" || value.find("App hanging") != std::string::npos) {
            return true;
        }
    }
    return false;
}

Json eventFor(const std::exception_ptr& error, const QString& stackTrace)
{
    const ErrorDescription description = describe(error);
    Json entry = Json::object();
    entry["type"] = description.type.toStdString();
    entry["value"] = description.text.toStdString();
    Json event = Json::object();
    event["level"] = "error";
    // A list even for one error, because that is the shape isHangReport walks.
    event["exceptions"] = Json::array({std::move(entry)});
    event["stack_trace"] = stackTrace.toStdString();
    // For this report only; the scope's tags are added by the client.
    event["tags"] = Json::object({{"source_tag", "app_version_service"}});
    return event;
}

void log(const QString& line)
{
    qDebug().noquote() << line;
}

} // namespace

TelemetryService& TelemetryService::instance()
{
    static TelemetryService service;
    return service;
}

// Clearing the flag means that attaching a client again, even the same one, needs a new start
// before reports go out.
void TelemetryService::attach(ErrorReportingClient& client)
{
    _client = &client;
    _enabled = false;
}

bool TelemetryService::isEnabled() const
{
    // The guarded pointer turns null when the client is destroyed, so reporting goes off then even
    // though the flag is still set.
    return _enabled && _client;
}

QCoro::Task<> TelemetryService::init(AppRunner appRunner)
{
    ErrorReportingOptions options;
    options.address = AppEnv::errorReportingAddress();
    options.environment = AppEnv::environment();
    co_await start(std::move(options), std::move(appRunner));
}

// An empty address or a service already started skips the client but still reaches appRunner.
// Standard exceptions from the client's start are logged and do not stop the application from
// launching.
QCoro::Task<> TelemetryService::start(ErrorReportingOptions options, AppRunner appRunner)
{
    TelemetryService& self = instance();
    if (options.address.isEmpty()) {
        log(QStringLiteral("ℹ️ [TelemetryService]: Error reporting not configured; reporting stays off."));
    } else if (!self.isEnabled()) {
        // These three settings replace whatever the caller passed in options. Hang tracking is
        // off, so the timeout beside it matters only if tracking is turned on.
        options.tracesSampleRate = 0.2;
        options.isAppHangTrackingEnabled = false;
        options.appHangTimeoutSeconds = 10;
        try {
            if (self._client == nullptr) {
                // Caught just below, so a missing client is logged like any other failed start and
                // the application still runs.
                throw std::runtime_error("no error-reporting client attached");
            }
            co_await self._client->start(options);
            // Set after the wait, so operations called while the client is still starting find
            // reporting off and return.
            self._enabled = true;
            log(QStringLiteral("✅ [TelemetryService]: Error reporting started (%1).").arg(options.environment));
        } catch (const std::exception& error) {
            log(QStringLiteral("🚨 [TelemetryService]: Error reporting failed to start: %1\n")
                    .arg(QString::fromUtf8(error.what())));
        }
    }
    // Outside the guard: a failure of the application itself is not a failed start.
    appRunner();
}

QCoro::Task<> TelemetryService::syncContext(const TerminalConfigService& config)
{
    TelemetryService& self = instance();
    if (!self.isEnabled()) {
        co_return;
    }
    // Everything is read from config before the first wait.
    const ErrorReportingScopeUpdate update = contextFor(config);
    // Copies for the log line, which runs after the wait, when the caller's config may no longer
    // exist.
    const QString subdomain = config.tenantSubdomain();
    const qint64 locationId = config.locationId();
    try {
        co_await self._client->updateScope(update);
        log(QStringLiteral("🏷️ [TelemetryService]: Context synced for tenant [%1] location [%2]")
                .arg(subdomain.isEmpty() ? QStringLiteral("none") : subdomain)
                .arg(locationId));
    } catch (const std::exception& error) {
        log(QStringLiteral("⚠️ [TelemetryService]: Failed to sync scope context: %1")
                .arg(QString::fromUtf8(error.what())));
    }
}

// Removes the role tag outright, whereas syncContext for a signed-out terminal sets it to "none".
QCoro::Task<> TelemetryService::clearUserContext()
{
    TelemetryService& self = instance();
    if (!self.isEnabled()) {
        co_return;
    }
    ErrorReportingScopeUpdate update;
    update.removedTags = {QStringLiteral("staff_role")};
    update.isUserRemoved = true;
    try {
        co_await self._client->updateScope(std::move(update));
        log(QStringLiteral("🏷️ [TelemetryService]: Staff user context cleared."));
    } catch (const std::exception&) {
        // Nothing to do: the next sync sets the context again.
    }
}

// A report that is off, dropped or failed gives the same empty id, so the caller cannot tell these
// apart from the result. The error goes to the filter beside the event because the network test
// needs the exception itself, not its JSON.
QCoro::Task<QString> TelemetryService::captureException(std::exception_ptr error, QString stackTrace)
{
    TelemetryService& self = instance();
    if (!self.isEnabled()) {
        co_return emptyEventId;
    }
    try {
        const std::optional<Json> event = _beforeSendFilter(eventFor(error, stackTrace), error);
        if (!event) {
            co_return emptyEventId;
        }
        // Awaited inside the try block, so a failed send reaches the handler below instead of the
        // caller.
        co_return co_await self._client->captureEvent(*event);
    } catch (const std::exception& failure) {
        log(QStringLiteral("⚠️ [TelemetryService]: Failed to capture exception: %1")
                .arg(QString::fromUtf8(failure.what())));
    }
    co_return emptyEventId;
}

// The hang test reads the report and the network test reads the hint, so without a hint only hangs
// can be dropped.
std::optional<Json> TelemetryService::_beforeSendFilter(Json report, std::exception_ptr hint)
{
    if (isHangReport(report)) {
        log(QStringLiteral("🔇 [TelemetryService]: Dropped desktop AppNap/Resize AppHang false positive."));
        return std::nullopt;
    }
    if (hint && isBenignNetworkFailure(hint)) {
        log(QStringLiteral("🔇 [TelemetryService]: Suppressing benign offline network exception: %1")
                .arg(describe(hint).text));
        return std::nullopt;
    }
    return report;
}

ErrorReportingScopeUpdate TelemetryService::contextFor(const TerminalConfigService& config)
{
    const auto orNone = [](const QString& value) { return value.isEmpty() ? QStringLiteral("none") : value; };
    const bool isSignedIn = config.isAuthenticatedStaff();
    const QString storedRole = config.staffRole().value_or(QString());
    const QString tenant = config.tenantSubdomain();

    ErrorReportingScopeUpdate update;
    update.setTags = {
        {QStringLiteral("tenant"), tenant.isEmpty() ? QStringLiteral("unauthenticated") : tenant},
        {QStringLiteral("tenant_id"), config.tenantId() ? QString::number(*config.tenantId()) : QStringLiteral("none")},
        {QStringLiteral("location_id"), QString::number(config.locationId())},
        {QStringLiteral("terminal_id"), config.terminalId()},
        {QStringLiteral("terminal_name"), orNone(config.activeTerminalName())},
        // The product runs on macOS terminals; reports keep that label wherever it is built.
        {QStringLiteral("platform"), QStringLiteral("macOS")},
        {QStringLiteral("staff_role"),
         isSignedIn ? (storedRole.isEmpty() ? QStringLiteral("cashier") : storedRole) : QStringLiteral("none")},
    };
    // Exactly one of the two is filled in: a user to set, or the flag that removes the previous
    // one.
    if (isSignedIn) {
        Json data = Json::object();
        data["role"] = config.staffRole();
        data["location_id"] = config.locationId();
        Json user = Json::object();
        user["id"] = config.staffId() ? QString::number(*config.staffId()) : QStringLiteral("unknown");
        user["username"] = config.staffName();
        user["data"] = std::move(data);
        update.user = std::move(user);
    } else {
        update.isUserRemoved = true;
    }
    return update;
}
