#pragma once

#include "core/models/cash_drop_result.h"
#include "core/state/notifier.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ManagerAuthoriser;
class PrinterOrderDispatcher;
class ShiftNotifier;
class TerminalConfigService;

struct CashDropReason {
    QString code;
    QString label;
};

// The texts that follow the drop type.
struct CashDropTypeTexts {
    QString subtitle;
    QString amountVerb; // after "Amount to "
    QString notesHint;
    QString submitLabel;
    bool isPayIn = true;
};

struct CashDropState {
    QString dropType = QStringLiteral("paid_in");
    QString reasonCode = QStringLiteral("drawer_float_addition");
    bool isSubmitting = false;
    std::optional<QString> errorText;

    bool operator==(const CashDropState&) const = default;
};

// The logic of the cash drop dialog: the form, the manager's consent for a
// paid-out, the recording and the voucher. A movement is returned only when it
// was recorded; one the back end or the local store did not record shows its
// message and is neither printed nor returned.
class CashDropController : public Notifier<CashDropState> {
public:
    static inline const QString payIn = QStringLiteral("paid_in");
    static inline const QString payOut = QStringLiteral("paid_out");
    static constexpr double quickAmounts[] = {500, 1000, 2000, 5000};

    // Every collaborator must outlive the controller.
    CashDropController(ShiftNotifier& shift, PrinterOrderDispatcher& printer, const TerminalConfigService& config,
                       QObject* parent = nullptr);

    static QList<CashDropReason> reasonsFor(const QString& dropType);
    static CashDropTypeTexts textsFor(const QString& dropType);
    // The amount typed, when it is a finite number above zero.
    static std::optional<double> readAmount(const QString& text);

    void changeType(const QString& dropType);
    // An empty choice changes nothing.
    void chooseReason(const QString& reasonCode);

    // The recorded movement; none when nothing was recorded (a refusal, a
    // cancelled consent, an invalid form: each leaves its text in the state).
    // `printContext` is the dialog, over which a failed voucher print opens its
    // dialog while it is shown.
    QCoro::Task<std::optional<CashDropResult>> submit(QString amountText, QString notesText,
                                                      ManagerAuthoriser& authoriser, QPointer<QObject> printContext);

private:
    // Whether the form can be sent; when not, says why in the state.
    bool _isValid(const std::optional<double>& amount, const QString& notes);
    QCoro::Task<std::optional<CashDropResult>> _record(double amount, QString notes, std::optional<QString> managerPin,
                                                       QPointer<QObject> printContext);
    void _fail(const QString& text);
    void _setError(std::optional<QString> text);

    ShiftNotifier& _shift;
    PrinterOrderDispatcher& _printer;
    const TerminalConfigService& _config;
};
