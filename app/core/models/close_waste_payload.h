#pragma once

#include "core/utils/json.h"

#include <QString>

// The body of the end-of-day waste close.
struct CloseWastePayload {
    QString reasonNote;
    QString managerPin;

    Json toJson() const;

    bool operator==(const CloseWastePayload&) const = default;
};
