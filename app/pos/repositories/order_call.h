#pragma once

#include "core/api/api_exception.h"

#include <QDebug>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// How a failed back-end call of the order repository is taken.
namespace OrderCall {

// A refusal takes the operation's local writes back and reaches the caller.
template <typename T> struct Outcome {
    std::optional<T> value;                  // the call and its reply handling succeeded
    std::optional<ApiException> clientError; // the back end answered with a 4xx

    bool isRefused() const { return clientError && clientError->isRefusal(); }
};

// Awaits a back-end call together with the handling of its reply. A 4xx answer
// is kept for the caller; every other failure (no answer, a 5xx, a reply that
// cannot be read, a local write after the reply) is logged and leaves both
// members empty: the caller goes the offline way.
template <typename T> QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> call, const char* what)
{
    Outcome<T> outcome;
    QString failure;
    try {
        outcome.value = co_await std::move(call);
    } catch (const ApiException& error) {
        if (error.isClientError()) {
            outcome.clientError = error;
        }
        failure = error.toString();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!outcome.value && !outcome.isRefused()) {
        qDebug().noquote() << QStringLiteral("⚠️ [OrderRepository]: %1 not confirmed by the back end: %2")
                                  .arg(QLatin1String(what), failure);
    }
    co_return outcome;
}

} // namespace OrderCall
