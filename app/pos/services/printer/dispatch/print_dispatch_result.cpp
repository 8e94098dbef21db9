/*
 * Builds the three shapes of a print outcome from a default result, whose flags are false and
 * whose optionals are empty, so each factory sets only what differs.
 */
#include "pos/services/printer/dispatch/print_dispatch_result.h"

#include <utility>

PrintDispatchResult PrintDispatchResult::success(std::optional<QString> jobTitle, DiscoveredPrinter printer,
                                                 QByteArray rawBytes, PrinterRoleSlot slot)
{
    PrintDispatchResult result;
    result._isSuccess = true;
    result._jobTitle = std::move(jobTitle);
    result._printer = std::move(printer);
    result._rawBytes = std::move(rawBytes);
    result._slot = slot;
    return result;
}

PrintDispatchResult PrintDispatchResult::failure(QString error, PrinterRoleSlot slot,
                                                 std::optional<DiscoveredPrinter> printer,
                                                 std::optional<QByteArray> rawBytes, std::optional<QString> jobTitle)
{
    // Stays unsuccessful by default. Without both printer and bytes, the dispatcher's retryJob
    // refuses the result.
    PrintDispatchResult result;
    result._error = std::move(error);
    result._slot = slot;
    result._printer = std::move(printer);
    result._rawBytes = std::move(rawBytes);
    result._jobTitle = std::move(jobTitle);
    return result;
}

PrintDispatchResult PrintDispatchResult::notConfigured(QString jobTitle, QString error, PrinterRoleSlot slot)
{
    // Carries neither printer nor bytes, so it can be neither retried nor rerouted; isSuccess is
    // false here too, and only isNotConfigured tells it from a failure.
    PrintDispatchResult result;
    result._jobTitle = std::move(jobTitle);
    result._error = std::move(error);
    result._slot = slot;
    result._isNotConfigured = true;
    return result;
}
