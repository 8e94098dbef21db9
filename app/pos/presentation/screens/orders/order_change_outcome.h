#pragma once

#include "pos/presentation/components/tone.h"

#include <QList>
#include <QString>

#include <optional>

// One reason a cashier can give for a void or a refund.
struct ReasonChoice {
    QString code; // sent as reason_code
    QString label;
};

// A floating notice a void or refund dialog shows.
struct OrderChangeNotice {
    QString text;
    Tone tone = Tone::danger;

    bool operator==(const OrderChangeNotice&) const = default;
};

// How a confirmation of a void or refund ended: done closes the dialog with
// true; otherwise the dialog stays open with every choice kept.
struct OrderChangeOutcome {
    bool isDone = false;
    std::optional<OrderChangeNotice> notice;

    bool operator==(const OrderChangeOutcome&) const = default;
};

// The reason note sent: the notes without surrounding blanks, else the chosen
// reason's label, else `fallback`.
QString reasonNoteOf(const QString& notes, const QList<ReasonChoice>& reasons, const QString& code,
                     const QString& fallback);

// The client key handed on with a void or refund: an empty one is no key.
std::optional<QString> clientKeyOf(const std::optional<QString>& clientUuid);
