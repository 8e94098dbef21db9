#pragma once

#include <QtGlobal>

#include <optional>

// The two ids a shift has: this terminal's `local_shifts` row key, for a shift
// of this terminal, and the back end's id, once it numbered the shift. One
// kind never stands in for the other: a back-end id may equal a row key of
// another shift.
struct ShiftKeys {
    std::optional<qint64> rowKey;
    std::optional<qint64> serverId;

    bool operator==(const ShiftKeys&) const = default;
};
