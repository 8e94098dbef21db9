#pragma once

#include "pos/presentation/screens/checkout/button_row.h"
#include "pos/presentation/screens/checkout/checkout_drawer_controller.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class CartNotifier;
class KestroAsyncButton;
class KestroBadge;
class KestroNumericPad;
class PosSettingsNotifier;
class QVBoxLayout;
class QScrollArea;
class ThemedLabel;

// The checkout stage of the cart panel: what is due, the discounts, the
// tender tabs with each tender's controls, and Settle.
class CheckoutDrawerStage : public QWidget {
    Q_OBJECT

public:
    // Opens the customer hub over the stage; completes when it closes.
    using OpenCustomerHub = std::function<QCoro::Task<>(QWidget* context)>;

    // What the stage is built with, made over the stage itself (dialogs open over it).
    struct Parts {
        std::unique_ptr<CheckoutDrawerController> controller;
        QWidget* discounts = nullptr; // the stage takes it; null for none
    };
    using MakeParts = std::function<Parts(QWidget* stage)>;

    CheckoutDrawerStage(const MakeParts& makeParts, const CartNotifier& cart, const PosSettingsNotifier& settings,
                        std::function<void()> onBack, OpenCustomerHub openCustomerHub, QWidget* parent = nullptr);
    ~CheckoutDrawerStage() override;

    CheckoutDrawerController& controller() { return *_controller; }

private:
    QWidget* _buildHeader();
    QWidget* _buildTotals();
    QWidget* _buildTenderTabs();
    QWidget* _buildCashPanel();
    QWidget* _buildCardPanel();
    QWidget* _buildHouseCreditPanel();
    QWidget* _buildFooter();
    QCoro::Task<> _openCustomerHub();
    void _render();
    void _showTender(const QString& selected);
    void _renderCash(double total);
    void _renderCard(double total);
    void _renderHouseCredit(double total);
    void _revealCashPad();

    std::unique_ptr<CheckoutDrawerController> _controller;
    const CartNotifier& _cart;
    const PosSettingsNotifier& _settings;
    std::function<void()> _onBack;
    OpenCustomerHub _openHub;

    ThemedLabel* _itemsLine = nullptr;
    ThemedLabel* _totalPayable = nullptr;
    ThemedLabel* _subtotal = nullptr;
    ThemedLabel* _discountsLine = nullptr;
    ThemedLabel* _taxLine = nullptr;
    QWidget* _discounts = nullptr;
    KestroAsyncButton* _cashTab = nullptr;
    KestroAsyncButton* _cardTab = nullptr;
    KestroAsyncButton* _creditTab = nullptr;
    QWidget* _cashPanel = nullptr;
    QWidget* _cardPanel = nullptr;
    QWidget* _houseCreditPanel = nullptr;
    QScrollArea* _body = nullptr;
    QString _shownTender;
    // The body scrolls the cash pad wholly into view whenever it is laid out
    // again, from the moment cash is chosen until the cashier scrolls.
    bool _isPadRevealDue = false;
    // Cash.
    std::unique_ptr<ButtonRow> _quickAmounts;
    QList<double> _shownQuickAmounts;
    ThemedLabel* _cashReceived = nullptr;
    KestroAsyncButton* _backspace = nullptr;
    ThemedLabel* _balanceLine = nullptr;
    QWidget* _cashPad = nullptr;
    // Card.
    QWidget* _terminalSection = nullptr;
    KestroBadge* _requiredBadge = nullptr;
    std::unique_ptr<ButtonRow> _partnerChips;
    ThemedLabel* _surcharge = nullptr;
    ThemedLabel* _noPartners = nullptr;
    // House credit.
    QWidget* _noCustomer = nullptr;
    QWidget* _customerBox = nullptr;
    ThemedLabel* _customerName = nullptr;
    ThemedLabel* _customerPhone = nullptr;
    ThemedLabel* _notEnabled = nullptr;
    QWidget* _creditFigures = nullptr;
    ThemedLabel* _currentDebt = nullptr;
    ThemedLabel* _availableLimit = nullptr;
    KestroBadge* _creditBadge = nullptr;
    KestroAsyncButton* _openHubButton = nullptr;
    // Footer.
    ThemedLabel* _error = nullptr;
    KestroAsyncButton* _settle = nullptr;
};
