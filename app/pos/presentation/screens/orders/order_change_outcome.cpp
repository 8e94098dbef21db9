/*
 * Chooses the reason note and client key for a void or refund.
 */
#include "pos/presentation/screens/orders/order_change_outcome.h"

QString reasonNoteOf(const QString& notes, const QList<ReasonChoice>& reasons, const QString& code,
                     const QString& fallback)
{
    const QString trimmed = notes.trimmed();
    if (!trimmed.isEmpty()) {
        return trimmed;
    }
    // The first matching code wins; a code not in the list ends at the fallback.
    for (const ReasonChoice& reason : reasons) {
        if (reason.code == code) {
            return reason.label;
        }
    }
    return fallback;
}

// Turns an empty key into none, so callers have one case to test.
std::optional<QString> clientKeyOf(const std::optional<QString>& clientUuid)
{
    return clientUuid && !clientUuid->isEmpty() ? clientUuid : std::nullopt;
}
