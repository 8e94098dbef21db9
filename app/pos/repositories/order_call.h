#pragma once

#include "core/api/api_exception.h"

#include <QDebug>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// How a failed back-end call of the order repository is taken.
namespace OrderCall {

// A 4xx answer is a refusal: the operation's local writes are taken back and
// the error reaches the caller. 409 is the answer to a repeated idempotency
// key, so the work may well be on the back end already: not a refusal.
inline bool isRefusal(const ApiException& error)
{
    const int status = error.status().value_or(0);
    return status >= 400 && status <= 499 && status != 409;
}

template <typename T> struct Outcome {
    std::optional<T> value;                  // the call and its reply handling succeeded
    std::optional<ApiException> clientError; // the back end answered with a 4xx

    bool isRefused() const { return clientError && isRefusal(*clientError); }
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
        const int status = error.status().value_or(0);
        if (status >= 400 && status <= 499) {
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
