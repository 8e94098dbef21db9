#pragma once

#include "core/models/customer_model.h"
#include "core/models/khata_settle_result.h"
#include "core/state/notifier.h"
#include "pos/presentation/screens/customers/settlement_figures.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CartNotifier;
class ClockTimer;
class Clock;
class CustomerNotifier;
class CustomerRepository;
class PosSettingsNotifier;
class PrinterOrderDispatcher;
class ShiftNotifier;
class TerminalConfigService;

// The views of the customer hub, in this order.
enum class CustomerHubView { directory, ledger, settle, settleSuccess };

// "CustomerHubView.ledger".
QString toString(CustomerHubView view);

// What lives as long as one opening of the hub; the customers themselves are
// the customer state holder's.
struct CustomerHubState {
    CustomerHubView activeView = CustomerHubView::directory;
    QString searchText;
    SettlementInputs settlement;
    std::optional<QString> settleError;
    std::optional<KhataSettleResult> settleResult;
    bool isSettling = false; // money is in flight: the hub cannot be dismissed
    bool isPrintingReceipt = false;
    bool isPrintingStatement = false;

    bool operator==(const CustomerHubState&) const = default;
};

// A message the hub shows in a snack bar.
struct CustomerHubNotice {
    static constexpr std::chrono::milliseconds standardDuration{4000};

    QString text;
    bool isSuccess = true;
    std::chrono::milliseconds duration = standardDuration;
};

// The customer hub without a window: its views and their transitions, the
// debounced search, attaching a customer to the ticket, the passbook's
// statement slip, the settlement and its receipt. Dies with the sheet, which
// is how a late timer or answer learns that the sheet is gone.
class CustomerHubController : public Notifier<CustomerHubState> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds searchDebounce{300};

    struct Collaborators {
        CustomerNotifier& customers;
        CartNotifier& cart;
        PosSettingsNotifier& settings;
        CustomerRepository& repository;
        TerminalConfigService& config;
        PrinterOrderDispatcher& printer;
        const Clock& clock;
        const ShiftNotifier& shift;
    };

    explicit CustomerHubController(Collaborators collaborators, QObject* parent = nullptr);
    ~CustomerHubController() override;

    static QString titleOf(CustomerHubView view);

    const CustomerNotifier& customers() const { return _customers; }
    const PosSettingsNotifier& settings() const { return _settings; }
    // Both house-credit settings are on.
    bool isHouseCreditOn() const;
    // The preview for the selected customer and the current inputs.
    SettlementFigures figures() const;

    // After the first frame: the state holder's default list.
    void start();
    void onSearchChanged(const QString& text);
    // Puts the customer on the ticket, selects it and closes the hub.
    void attachToTicket(const CustomerModel& customer);
    void openLedger(const CustomerModel& customer);
    void openSettle(const CustomerModel& customer);
    // Straight to the directory from any other view.
    void goBack();

    void setAmountText(const QString& text);
    void chooseShortcut(double amount);
    void chooseTender(const QString& tender);
    void choosePartner(const PaymentPartnerModel& partner);
    void setNotes(const QString& notes);

    QCoro::Task<> submitSettlement();
    // `context`: the screen over which a failed print is reported.
    QCoro::Task<> printStatement(QPointer<QObject> context);
    QCoro::Task<> printReceipt(QPointer<QObject> context);

signals:
    void closeRequested();
    void noticeRequested(const CustomerHubNotice& notice);
    // Cash was to be taken for a debt with no shift open to hold it: nothing
    // was recorded, and the register leaves for the PIN pad.
    void leaveForPinPadRequested();

private:
    void _runSearch();
    void _update(const std::function<void(CustomerHubState&)>& change);
    QCoro::Task<> _printStatementSteps(QPointer<QObject> context, CustomerModel customer);

    CustomerNotifier& _customers;
    CartNotifier& _cart;
    PosSettingsNotifier& _settings;
    CustomerRepository& _repository;
    TerminalConfigService& _config;
    PrinterOrderDispatcher& _printer;
    const ShiftNotifier& _shift;
    std::unique_ptr<ClockTimer> _searchTimer;
    QString _pendingSearch;
};
