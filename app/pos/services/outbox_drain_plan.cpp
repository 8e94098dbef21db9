/*
 * Decides which queued rows may go out, and in what order, without sending or storing anything
 * itself. `partitionIntoEpochs` splits the queue at shift openings and closings; within an epoch,
 * `takeTierRows` removes one tier's rows at a time and returns those that are due. The tier table
 * behind `tierAt` is the shared rule: the other functions use it to tell what is sent, what comes
 * later and what must precede a closing. The time is passed in, so the same input gives the same
 * plan.
 */
#include "pos/services/outbox_drain_plan.h"

#include "core/constants/outbox_actions.h"
#include "core/constants/outbox_statuses.h"
#include "pos/services/outbox_payload.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

constexpr int longestWaitFromRetryCount = 5;
constexpr int longestWaitSeconds = 60;

bool isClosing(const OutboxItem& row)
{
    return OutboxDrainPlan::closingActionTypes().contains(row.actionType);
}

bool isOpening(const OutboxItem& row)
{
    return row.actionType == OutboxActions::shiftOpen;
}

// The shift a queued row names; a row may carry its key, its local row id,
// both or neither.
struct NamedShift {
    std::optional<QString> uuid;
    std::optional<qint64> localId;

    static NamedShift of(const OutboxItem& row)
    {
        return {OutboxPayload::text(row.payload, "shift_uuid"),
                OutboxPayload::optionalInteger(row.payload, "local_shift_id")};
    }

    // By key where both carry one; the local row id only stands in for a
    // missing key.
    bool isSameAs(const NamedShift& other) const
    {
        if (uuid && other.uuid) {
            // Two keys settle the question alone: when they differ, equal local ids do not make
            // the shifts the same.
            return *uuid == *other.uuid;
        }
        // The first test keeps two rows that both lack a local id from matching, since two empty
        // optionals compare equal.
        return localId && localId == other.localId;
    }
};

// A shift a closing row ends, and the epoch that row ends.
struct EndedShift {
    NamedShift shift;
    qsizetype epoch = 0;
};

std::optional<qsizetype> epochEndingShiftOf(const OutboxItem& row, const QList<EndedShift>& endedShifts)
{
    const NamedShift named = NamedShift::of(row);
    // The earliest closing that names the shift wins: if a waste closing ended epoch 0 and the
    // shift's close epoch 1, a late row joins epoch 0.
    for (const EndedShift& ended : endedShifts) {
        if (named.isSameAs(ended.shift)) {
            return ended.epoch;
        }
    }
    return std::nullopt;
}

bool isWaitingToBeSent(const OutboxItem& row)
{
    // A failed row still counts as waiting, because it is tried again.
    return row.status == OutboxStatuses::pending || row.status == OutboxStatuses::failed;
}

QString lostParentMessage(OutboxDrainPlan::Parent parent)
{
    switch (parent) {
    case OutboxDrainPlan::Parent::order:
        return QStringLiteral("Its order never reached the back end.");
    case OutboxDrainPlan::Parent::shift:
        return QStringLiteral("Its shift never reached the back end.");
    case OutboxDrainPlan::Parent::customer:
        return QStringLiteral("Its customer never reached the back end.");
    }
    return {};
}

bool hasClosingBeforeLaterRow(const QList<OutboxItem>& rows)
{
    // A closing in last place does not count: with no row behind it there is nothing to split off.
    return rows.size() > 1 && std::any_of(rows.begin(), std::prev(rows.end()), isClosing);
}

struct Tier {
    QStringList actionTypes;
    QString sentFirst; // rows of this type go before the tier's others; empty for none
};

const Tier& tierAt(int tier)
{
    // Rows that create a shift, customer or order stand in earlier tiers than the work that may
    // refer to them, and closings come last.
    static const Tier tiers[] = {
        {{OutboxActions::shiftOpen}, {}},
        {{OutboxActions::customerCreate, OutboxActions::customerUpdate}, OutboxActions::customerCreate},
        {{OutboxActions::orderCreate}, {}},
        {{OutboxActions::orderFire, OutboxActions::orderVoid, OutboxActions::orderRefund, OutboxActions::orderCheckout,
          OutboxActions::cashDrop, OutboxActions::khataSettle},
         {}},
        {OutboxDrainPlan::closingActionTypes(), OutboxActions::shiftCloseWaste},
    };
    // `tier` must lie between `firstTier` and `lastTier`, and the table must keep one entry per
    // tier in that order.
    return tiers[tier - OutboxDrainPlan::firstTier];
}

// The tier that sends rows of `actionType`; none for a type no tier sends.
std::optional<int> tierOf(const QString& actionType)
{
    for (int tier = OutboxDrainPlan::firstTier; tier <= OutboxDrainPlan::lastTier; ++tier) {
        if (tierAt(tier).actionTypes.contains(actionType)) {
            return tier;
        }
    }
    return std::nullopt;
}

} // namespace

namespace OutboxDrainPlan {

const QStringList& closingActionTypes()
{
    // This list both bounds the epochs and fills the last tier, so a type added here changes both.
    static const QStringList types{OutboxActions::shiftClose, OutboxActions::shiftCloseWaste,
                                   OutboxActions::shiftHandover};
    return types;
}

QStringList sentActionTypes()
{
    QStringList types;
    for (int tier = firstTier; tier <= lastTier; ++tier) {
        types += tierAt(tier).actionTypes;
    }
    return types;
}

bool hasRowsAfterTier(const QList<OutboxItem>& epoch, int tier)
{
    return std::any_of(epoch.begin(), epoch.end(), [tier](const OutboxItem& row) {
        const std::optional<int> rowTier = tierOf(row.actionType);
        return rowTier && *rowTier > tier;
    });
}

bool isEligibleForRetry(const OutboxItem& row, const QDateTime& now)
{
    if (row.retryCount <= 0 || !row.lastAttemptAt) {
        return true;
    }
    // Retry counts 1 to 4 wait 4, 8, 16 and 32 seconds; from 5 on it is 60. Testing the count
    // first also keeps a large one from overflowing the shift.
    const int waitSeconds = row.retryCount >= longestWaitFromRetryCount
        ? longestWaitSeconds
        : std::min(2 << row.retryCount, longestWaitSeconds);
    return now > row.lastAttemptAt->addSecs(waitSeconds);
}

QList<QList<OutboxItem>> partitionIntoEpochs(QList<OutboxItem> rows)
{
    // A lone opening does not split the queue, even with rows ahead of it; it takes a second
    // opening, or a closing with rows behind it.
    if (std::count_if(rows.begin(), rows.end(), isOpening) < 2 && !hasClosingBeforeLaterRow(rows)) {
        return rows.isEmpty() ? QList<QList<OutboxItem>>{} : QList<QList<OutboxItem>>{std::move(rows)};
    }
    QList<QList<OutboxItem>> epochs;
    QList<EndedShift> endedShifts;
    QList<OutboxItem> current;
    for (OutboxItem& row : rows) {
        const bool isClosingRow = isClosing(row);
        // Openings and closings keep their places: they bound the epochs.
        if (!isOpening(row) && !isClosingRow) {
            // A row queued after its shift's closing goes back to that shift's epoch. For open A,
            // close A, an order naming A, open B, the order joins epoch 0 and open B starts epoch
            // 1.
            if (const std::optional<qsizetype> epoch = epochEndingShiftOf(row, endedShifts)) {
                epochs[*epoch].append(std::move(row));
                continue;
            }
        }
        if (isOpening(row) && !current.isEmpty()) {
            epochs.append(std::exchange(current, {}));
        }
        if (isClosingRow) {
            // `epochs.size()` is the index `current` is about to get, as it is appended a few
            // lines below. The row must be read here, before it is moved from.
            endedShifts.append({NamedShift::of(row), epochs.size()});
        }
        current.append(std::move(row));
        if (isClosingRow) {
            epochs.append(std::exchange(current, {}));
        }
    }
    if (!current.isEmpty()) {
        epochs.append(std::move(current));
    }
    return epochs;
}

std::optional<QString> closingRowOf(const QList<OutboxItem>& epoch)
{
    const auto closing = std::find_if(epoch.begin(), epoch.end(), isClosing);
    return closing == epoch.end() ? std::nullopt : std::optional<QString>(closing->clientUuid);
}

QSet<QString> workBeforeClosing(const QList<OutboxItem>& epoch)
{
    QSet<QString> work;
    if (!closingRowOf(epoch)) {
        return work;
    }
    for (const OutboxItem& row : epoch) {
        const std::optional<int> rowTier = tierOf(row.actionType);
        // The closings themselves are left out, and so are rows of a type no tier sends.
        if (rowTier && *rowTier < lastTier) {
            work.insert(row.clientUuid);
        }
    }
    return work;
}

std::optional<QString> openingRowOf(const QList<OutboxItem>& epoch)
{
    const auto opening = std::find_if(epoch.begin(), epoch.end(), isOpening);
    return opening == epoch.end() ? std::nullopt : std::optional<QString>(opening->clientUuid);
}

// While the opening still waits, this drops rows from `newOrdersTier` upward that were queued
// after it or name its shift. With the opening at id 10, such a row at id 12 goes whatever shift
// it names, one at id 8 only if it names this shift. The rows leave this list only; their status
// is not touched.
void holdBackBehindOpening(QList<OutboxItem>& epoch, const OutboxItem& opening, std::optional<qint64> localShiftId)
{
    if (!isWaitingToBeSent(opening)) {
        return;
    }
    // The opening row's client key serves as the shift's key; the local id catches rows that carry
    // no key.
    const NamedShift openingShift{opening.clientUuid, localShiftId};
    epoch.removeIf([&opening, &openingShift](const OutboxItem& row) {
        const std::optional<int> rowTier = tierOf(row.actionType);
        return rowTier && *rowTier >= newOrdersTier
            && (row.id > opening.id || NamedShift::of(row).isSameAs(openingShift));
    });
}

std::optional<Ending> endingFor(Parent parent, const QString& actionType, const QString& parentStatus)
{
    if (parentStatus == OutboxStatuses::deadLetter) {
        return Ending{OutboxStatuses::deadLetter, lostParentMessage(parent)};
    }
    if (parent == Parent::order && parentStatus == OutboxStatuses::canceled) {
        // Voiding a withdrawn order leaves nothing to do, so the void counts as done while other
        // work is canceled with it. A canceled shift or customer parent ends nothing here.
        return Ending{actionType == OutboxActions::orderVoid ? OutboxStatuses::synced : OutboxStatuses::canceled,
                      std::nullopt};
    }
    return std::nullopt;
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
    // All rows of this tier leave the epoch, including those held or not yet due that are not
    // returned.
    epoch = std::move(others);
    std::stable_sort(rows.begin(), rows.end(), [&rule](const OutboxItem& left, const OutboxItem& right) {
        // Handover id 4 and waste closing id 9 go out as 9, then 4. Where `sentFirst` is empty,
        // ids alone decide.
        const bool isLeftFirst = left.actionType == rule.sentFirst;
        const bool isRightFirst = right.actionType == rule.sentFirst;
        return isLeftFirst != isRightFirst ? isLeftFirst : left.id < right.id;
    });
    // Held before the gate is asked: a held row still waiting on the gate
    // holds the rows behind it all the same.
    const auto firstHeld = std::find_if(
        rows.begin(), rows.end(), [&holds, &now](const OutboxItem& row) { return holds.value(row.clientUuid) > now; });
    // Cuts the list from the first held row on: with ids 1, 2 and 3 and 2 held, only 1 remains.
    rows.erase(firstHeld, rows.end());
    // Unlike a hold, the retry gate drops just the row itself: if 2 is not yet due, 1 and 3 still
    // go.
    rows.removeIf([&now](const OutboxItem& row) { return !isEligibleForRetry(row, now); });
    return rows;
}

} // namespace OutboxDrainPlan
