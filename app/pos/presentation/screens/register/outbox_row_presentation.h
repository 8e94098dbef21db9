#pragma once

#include "pos/presentation/components/tone.h"
#include "pos/repositories/outbox_item.h"

#include <QString>

#include <optional>

// How one action type of the outbox is named and drawn.
struct OutboxActionLook {
    QString label;
    QString icon; // icon font name
    Tone tone = Tone::secondary;

    bool operator==(const OutboxActionLook&) const = default;
};

struct OutboxStatusBadge {
    QString text;
    std::optional<QString> icon;
    Tone tone = Tone::neutral;

    bool operator==(const OutboxStatusBadge&) const = default;
};

// One row of the outbox activity sheet. Only these fields are ever shown, so
// nothing else of a stored payload (a sealed PIN, say) reaches the screen.
struct OutboxRowPresentation {
    OutboxActionLook action;
    QString timeText; // "HH:mm:ss"
    QString summary;
    OutboxStatusBadge status;
    std::optional<QString> errorText;
    bool hasDangerBorder = false;

    bool operator==(const OutboxRowPresentation&) const = default;

    static OutboxRowPresentation of(const OutboxItem& item);
    static OutboxActionLook actionLookOf(const QString& actionType);
    static OutboxStatusBadge statusBadgeOf(const QString& status, int retryCount);
    static QString summaryOf(const QString& actionType, const QString& clientUuid, const Json& payload);
};
