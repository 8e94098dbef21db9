#pragma once

#include "core/models/cash_drop_payload.h"
#include "core/models/cash_drop_result.h"
#include "core/models/close_shift_payload.h"
#include "core/models/close_shift_result.h"
#include "core/models/shift_summary.h"
#include "core/models/x_report_data.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ApiException;
class CartNotifier;
class Clock;
class LocalSettingsRepository;
class LocalShiftRepository;
class OrdersNotifier;
class OutboxRepository;
class ShiftRepository;
class TerminalConfigService;

struct ShiftState {
    bool isLoading = false;      // an operation on the shift runs
    bool hasChecked = false;     // a current-shift check or an open has completed
    bool hasActiveShift = false; // a shift is open on this register
    std::optional<ShiftSummary> activeShift;
    std::optional<QString> errorMessage;

    bool operator==(const ShiftState&) const = default;
};

// Holds the till shift of this register and its operations: the current-shift
// check, opening with a float, the blind-count close, paid-ins and paid-outs,
// the X report, the handover to the next cashier and the waste close.
//
// Each operation tries the back end first. A verdict (any 4xx but 408 and 429)
// is shown and passed on; no answer, a 5xx, 408 or 429, or a reply that cannot
// be used (an opened shift without its id included) takes the offline path:
// the local shift store does the work and, where the back end must learn of
// it, queues an outbox row in the same transaction, its PINs sealed.
//
// The back end only ever hears the shift's own id: the active shift's row is
// read again at each call (the drain may have numbered it since), and a shift
// it has not numbered yet goes the offline way at once. Open, close, handover
// and cash drop make their client key before the call, send it as the
// idempotency key, and queue the offline fallback under the same key, so a
// reply lost after the back end did the work is never applied twice.
//
// Every operation that changes the shift supersedes a current-shift check in
// flight: the check's outcome is then dropped.
//
// While shift work of this terminal (an opening, close, waste close or
// handover) has not gone through the outbox, the back end's idea of the open
// shift is out of date, and so is an answer asked for meanwhile, even when a
// pass sends that work before it comes: the check keeps the local store's
// active shift and caches nothing. A shift this terminal closed is never shown
// open, whatever the back end still holds. Once the drain gives a shift
// opened here its back-end id, the held record is read again from the local
// store, so the screens and every later request name the shift as the back
// end knows it.
//
// A close, a waste close or a handover reaches the back end after the work
// queued before it, as the drawer saw them: the outbox is drained first, and
// while work still waits there, the shift is closed (or handed over) here and
// the operation queued behind that work; after a close the cashier gets the Z
// report made here. While a close of this terminal waits in the outbox, the
// next opening is made here and queued behind it.
class ShiftNotifier : public Notifier<ShiftState> {
public:
    // The live orders hub, looked up when a reload is due; null when none lives.
    using OrdersHubResolver = std::function<OrdersNotifier*()>;
    // The register's tickets, looked up when a waste close has written orders
    // off; null when none live.
    using TicketsResolver = std::function<CartNotifier*()>;
    // Runs one drain pass of the outbox while the network is up; completes
    // when it has ended, or at once when one is running already or the
    // network is down. Never fails.
    using OutboxDrain = std::function<QCoro::Task<>()>;

    // Every collaborator must outlive the notifier.
    ShiftNotifier(ShiftRepository& shifts, TerminalConfigService& config, LocalShiftRepository& localShifts,
                  OutboxRepository& outbox, LocalSettingsRepository& localSettings, const Clock& clock,
                  OrdersHubResolver ordersHub, TicketsResolver tickets, OutboxDrain drainOutbox,
                  QObject* parent = nullptr);

    // Never fails.
    QCoro::Task<> checkCurrentShift();
    QCoro::Task<bool> openShift(double openingFloat, std::optional<QString> notes = std::nullopt,
                                std::optional<qint64> userId = std::nullopt,
                                std::optional<QString> userName = std::nullopt);
    // None without an active shift; a refusal is passed on.
    QCoro::Task<std::optional<CloseShiftResult>> closeShift(CloseShiftPayload payload);
    QCoro::Task<std::optional<CashDropResult>> recordCashDrop(CashDropPayload payload);
    QCoro::Task<std::optional<XReportData>> getXReport(QString managerPin);
    QCoro::Task<bool> handoverShift(QString incomingPin, qint64 incomingStaffId, QString incomingStaffName);
    // The orders it writes off leave the register's tickets too, without a word.
    QCoro::Task<bool> closeWaste(QString managerPin, QString reasonNote);

private:
    // A local failure after the busy flag was set ends it, shows the failure's
    // text and reaches the caller.
    template <typename T> QCoro::Task<T> _failingVisibly(QCoro::Task<T> operation);

    QCoro::Task<> _runCheck(quint64 call);
    // Whether queued rows of `actionTypes` have not gone through the outbox yet.
    QCoro::Task<bool> _isUnsent(QStringList actionTypes);
    // Whether an operation on the shift goes the offline way without trying
    // the back end: the back end has no id for the shift yet, or work queued
    // before it still waits once the outbox has been drained.
    QCoro::Task<bool> _goesBehindQueuedWork(std::optional<qint64> shiftId);
    QCoro::Task<> _rereadNumberedShift();
    QCoro::Task<bool> _openShift(double openingFloat, std::optional<QString> notes, std::optional<qint64> userId,
                                 std::optional<QString> userName);
    QCoro::Task<bool> _openOffline(double openingFloat, std::optional<QString> notes, std::optional<qint64> userId,
                                   std::optional<QString> userName, QString key);
    QCoro::Task<std::optional<CloseShiftResult>> _closeShift(CloseShiftPayload payload);
    QCoro::Task<CloseShiftResult> _closeOffline(CloseShiftPayload payload, QString key);
    QCoro::Task<std::optional<CashDropResult>> _recordCashDrop(CashDropPayload payload);
    QCoro::Task<> _applyCashDropToDrawer(const CashDropPayload& payload);
    QCoro::Task<bool> _handoverShift(QString incomingPin, qint64 incomingStaffId, QString incomingStaffName);
    QCoro::Task<bool> _handoverOffline(QString incomingPin, qint64 incomingStaffId, QString incomingStaffName,
                                       ShiftSummary departing, QString key);
    QCoro::Task<bool> _closeWaste(QString managerPin, QString reasonNote);
    QCoro::Task<std::optional<qint64>> _backendShiftId(ShiftSummary shift);
    // The shift's local row key where known, else its id: what the local store
    // names a shift by when it has no active row.
    static qint64 _rowKeyOf(const ShiftSummary& shift);

    quint64 _beginOperation();
    void _setLoading();
    void _failWith(const QString& message);
    void _showError(const QString& message);
    void _setNoError();
    void _setOpenShift(ShiftSummary shift);
    void _setNoShift();
    void _refreshOrdersHub();
    QString _clientKey(const QString& prefix) const;
    QString _nowText() const;

    ShiftRepository& _shifts;
    TerminalConfigService& _config;
    LocalShiftRepository& _localShifts;
    OutboxRepository& _outbox;
    LocalSettingsRepository& _localSettings;
    const Clock& _clock;
    OrdersHubResolver _ordersHub;
    TicketsResolver _tickets;
    OutboxDrain _drainOutbox;
    quint64 _operationCall = 0;
};

extern const Provider<ShiftNotifier> shiftProvider;
