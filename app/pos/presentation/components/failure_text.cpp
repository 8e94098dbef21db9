/*
 * Turns an exception into display text, either preferring the message of an ApiException or
 * removing a fixed marker from the what() text.
 */
#include "pos/presentation/components/failure_text.h"

#include "core/api/api_exception.h"

namespace FailureText {

QString of(const std::exception& error)
{
    if (const auto* apiError = dynamic_cast<const ApiException*>(&error)) {
        return apiError->message();
    }
    return QString::fromUtf8(error.what());
}

QString withoutExceptionMarks(const std::exception& error)
{
    return QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
}

} // namespace FailureText
