#pragma once

#include "core/platform/error_reporting_client.h"
#include "core/platform/error_reporting_options.h"
#include "core/platform/error_reporting_scope_update.h"
#include "core/utils/json.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class TerminalConfigService;

// Error reporting for the register: started once at launch when the build carries
// a reporting address, every report labelled with the tenant, station and signed-in
// staff member, benign offline and hang reports dropped. Reporting is optional:
// while it is off every operation does nothing, and no operation ever fails.
class TelemetryService {
public:
    using AppRunner = std::function<void()>;

    static inline const QString emptyEventId = QStringLiteral("00000000000000000000000000000000");

    // The process-wide service, created at first use with reporting off.
    static TelemetryService& instance();
    // The platform's error-reporting client; start-up attaches it before init.
    // A client just attached has not been started: reporting is off until
    // init starts it, and off again once the client is gone.
    void attach(ErrorReportingClient& client);
    bool isEnabled() const;

    // Starts reporting with the build's address and environment (nothing when the
    // address is empty), then runs appRunner exactly once, whatever happened.
    static QCoro::Task<> init(AppRunner appRunner);
    // init with the given options; an empty address leaves reporting off.
    static QCoro::Task<> start(ErrorReportingOptions options, AppRunner appRunner);

    // Sets the tenant, station and staff tags and the reporting user from config.
    static QCoro::Task<> syncContext(const TerminalConfigService& config);
    // Drops the reporting user and the staff role tag; the other tags stay.
    static QCoro::Task<> clearUserContext();
    // Reports error; completes with the report's id (32 hexadecimal digits), or
    // emptyEventId when reporting is off, the report was dropped or sending failed.
    static QCoro::Task<QString> captureException(std::exception_ptr error, QString stackTrace);

    // The hook run on every report before it is sent: the report unchanged, or
    // none to drop it. hint is the error the report was made from, if any.
    static std::optional<Json> _beforeSendFilter(Json report, std::exception_ptr hint);
    // The scope that syncContext sends for config.
    static ErrorReportingScopeUpdate contextFor(const TerminalConfigService& config);

private:
    TelemetryService() = default;

    QPointer<ErrorReportingClient> _client;
    bool _enabled = false;
};
