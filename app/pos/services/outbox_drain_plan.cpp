#include "pos/services/outbox_drain_plan.h"

#include "core/constants/outbox_actions.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

constexpr int longestWaitFromRetryCount = 5;
constexpr int longestWaitSeconds = 60;

bool isClosing(const QString& actionType)
{
    return actionType == OutboxActions::shiftClose || actionType == OutboxActions::shiftCloseWaste
        || actionType == OutboxActions::shiftHandover;
}

struct Tier {
    QStringList actionTypes;
    QString sentFirst; // rows of this type go before the tier's others; empty for none
};

const Tier& tierAt(int tier)
{
    static const Tier tiers[] = {
        {{OutboxActions::shiftOpen}, {}},
        {{OutboxActions::customerCreate, OutboxActions::customerUpdate}, OutboxActions::customerCreate},
        {{OutboxActions::orderCreate}, {}},
        {{OutboxActions::orderFire, OutboxActions::orderVoid, OutboxActions::orderRefund, OutboxActions::orderCheckout,
          OutboxActions::cashDrop, OutboxActions::khataSettle},
         {}},
        {{OutboxActions::shiftClose, OutboxActions::shiftCloseWaste, OutboxActions::shiftHandover},
         OutboxActions::shiftCloseWaste},
    };
    return tiers[tier - OutboxDrainPlan::firstTier];
}

} // namespace

namespace OutboxDrainPlan {

bool hasRowsAfterTier(const QList<OutboxItem>& epoch, int tier)
{
    return std::any_of(epoch.begin(), epoch.end(), [tier](const OutboxItem& row) {
        for (int later = tier + 1; later <= lastTier; ++later) {
            if (tierAt(later).actionTypes.contains(row.actionType)) {
                return true;
            }
        }
        return false;
    });
}

bool isEligibleForRetry(const OutboxItem& row, const QDateTime& now)
{
    if (row.retryCount <= 0 || !row.lastAttemptAt) {
        return true;
    }
    const int waitSeconds = row.retryCount >= longestWaitFromRetryCount
        ? longestWaitSeconds
        : std::min(2 << row.retryCount, longestWaitSeconds);
    return now > row.lastAttemptAt->addSecs(waitSeconds);
}

QList<QList<OutboxItem>> partitionIntoEpochs(const QList<OutboxItem>& rows)
{
    const auto openings = std::count_if(
        rows.begin(), rows.end(), [](const OutboxItem& row) { return row.actionType == OutboxActions::shiftOpen; });
    if (openings < 2) {
        return rows.isEmpty() ? QList<QList<OutboxItem>>{} : QList<QList<OutboxItem>>{rows};
    }
    QList<QList<OutboxItem>> epochs;
    QList<OutboxItem> current;
    for (const OutboxItem& row : rows) {
        if (row.actionType == OutboxActions::shiftOpen && !current.isEmpty()) {
            epochs.append(std::exchange(current, {}));
        }
        current.append(row);
        if (isClosing(row.actionType)) {
            epochs.append(std::exchange(current, {}));
        }
    }
    if (!current.isEmpty()) {
        epochs.append(current);
    }
    return epochs;
}

QList<OutboxItem> takeTierRows(QList<OutboxItem>& epoch, int tier, const QDateTime& now,
                               const QHash<QString, QDateTime>& holds)
{
    const Tier& rule = tierAt(tier);
    QList<OutboxItem> rows;
    QList<OutboxItem> others;
    for (OutboxItem& row : epoch) {
        (rule.actionTypes.contains(row.actionType) ? rows : others).append(std::move(row));
    }
    epoch = std::move(others);
    std::stable_sort(rows.begin(), rows.end(), [&rule](const OutboxItem& left, const OutboxItem& right) {
        const bool isLeftFirst = left.actionType == rule.sentFirst;
        const bool isRightFirst = right.actionType == rule.sentFirst;
        return isLeftFirst != isRightFirst ? isLeftFirst : left.id < right.id;
    });
    // Held before the gate is asked: a held row still waiting on the gate
    // holds the rows behind it all the same.
    const auto firstHeld = std::find_if(
        rows.begin(), rows.end(), [&holds, &now](const OutboxItem& row) { return holds.value(row.clientUuid) > now; });
    rows.erase(firstHeld, rows.end());
    rows.removeIf([&now](const OutboxItem& row) { return !isEligibleForRetry(row, now); });
    return rows;
}

} // namespace OutboxDrainPlan
