#pragma once

#include "core/api/api_exception.h"
#include "support/await.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace test {

// Awaits `task` and returns the `Error` it fails with. A task that succeeds is
// a test failure; a placeholder error is returned so the caller's checks run on.
template <typename Error = ApiException, typename T> Error failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const Error& error) {
        return error;
    }
    ADD_FAILURE() << "the call succeeded";
    if constexpr (std::is_constructible_v<Error, QString, QString>) {
        return Error(QStringLiteral("NONE"), QStringLiteral("no failure"));
    } else if constexpr (std::is_constructible_v<Error, const char*>) {
        return Error("no failure");
    } else {
        return Error(QStringLiteral("no failure"));
    }
}

} // namespace test
