#pragma once

#include "engine/channel_error.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace test {

// The channel error a call ends with, or none when it succeeds. The failure is
// caught inside the awaited task, so the caller's wait always ends.
template <typename T> QCoro::Task<std::optional<ChannelError>> channelFailureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const ChannelError& error) {
        co_return error;
    }
    co_return std::nullopt;
}

} // namespace test
