#pragma once

#include "core/api/api_exception.h"

#include <QDebug>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// How a failed back-end call of the order repository is taken.
namespace OrderCall {

template <typename T> struct Outcome {
    std::optional<T> value;              // the call and its reply handling succeeded
    std::optional<ApiException> refusal; // the back end said no

    // The operation's local writes are taken back and the error reaches the caller.
    bool isRefused() const { return refusal.has_value(); }
};

// Awaits a back-end call together with the handling of its reply. A refusal
// is kept for the caller. Every other failure is logged and leaves both members
// empty, and the caller goes the offline way: no answer, a 5xx, 408 or 429, a
// reply that cannot be used, a local write after the reply, and 409 (the back
// end already holds the work of this idempotency key, so nothing it did may be
// taken back; the outbox sends it again under that key and learns the ids).
template <typename T> QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> call, const char* what)
{
    Outcome<T> outcome;
    QString failure;
    try {
        outcome.value = co_await std::move(call);
    } catch (const ApiException& error) {
        if (error.isRefusal()) {
            outcome.refusal = error;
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
